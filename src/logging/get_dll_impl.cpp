#include "logging/get_dll_impl.h"

#include "install/install_dirs.h"
#include "platform/platform.h"

bool CGetDllImpl::LoadDll() {
    if (m_hModule != nullptr) {
        return true;
    }
    const std::u16string path = GetDllPath();
    // A companion below a path that is not anchored to a drive root or a share
    // (the engine directory without an install) would let anyone who can make
    // that folder plant code in the host; it counts as absent.
    if (!IsFullyQualifiedPath(path) || !vorn::platform::PathExists(path.c_str())) {
        return false;
    }
    m_hModule = vorn::platform::LoadModule(path.c_str());
    if (m_hModule == nullptr) {
        return false;
    }
    m_pfnCreateObject =
        reinterpret_cast<ComponentProc>(vorn::platform::FindSymbol(m_hModule, "CreateObject"));
    m_pfnReleaseObject =
        reinterpret_cast<ComponentProc>(vorn::platform::FindSymbol(m_hModule, "ReleaseObject"));
    return m_pfnCreateObject != nullptr && m_pfnReleaseObject != nullptr;
}
