/*
 * Builds the log client: the constructor loads the logging DLL from the engine directory and
 * obtains a writer under the client's own lock.
 */
#include "logging/get_vobrin.h"

#include "install/install_dirs.h"

CGetVobrin::CGetVobrin() {
    // The virtual GetDllPath resolves to this class's override even during construction.
    Initialize();
}

std::u16string CGetVobrin::GetDllPath() {
    return GetEngineDir() + u"\\" + u"Vobrin.dll";
}

bool CGetVobrin::Initialize() {
    LockerGuard guard(&m_locker);
    if (m_bInitialized == 0) {
        bool bSuccess = false;
        if (LoadDll()) {
            auto pfnCreate = reinterpret_cast<PFN_LOG_CREATE_OBJECT>(m_pfnCreateObject);
            bSuccess = pfnCreate(&m_pLogV2, 2) != 0;
            if (!bSuccess) {
                bSuccess = pfnCreate(&m_pLogV1, 1) != 0;
            }
        }
        m_bInitialized = bSuccess ? 1 : 0;
    }
    return m_bInitialized != 0;
}
