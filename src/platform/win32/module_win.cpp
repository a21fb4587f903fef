#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win_casts.h"

namespace vorn::platform {

void* LoadModule(const char16_t* path) {
    if (path == nullptr) {
        return nullptr;
    }
    // Never freed: a loaded module stays for the life of the process.
    return LoadLibraryW(win32::AsWide(path));
}

void* FindSymbol(void* module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace vorn::platform
