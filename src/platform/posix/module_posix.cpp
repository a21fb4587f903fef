#include <dlfcn.h>
#include <link.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/path_posix.h"

namespace vorn::platform {

void* LoadModule(const char16_t* path) {
    std::optional<std::string> native = posix::NativePath(path);
    if (!native) {
        return nullptr;
    }
    try {
        // A name without a "/" would send dlopen through the library search
        // path; a relative path means the working directory, as for files.
        if (native->find('/') == std::string::npos) {
            native->insert(0, "./");
        }
    } catch (...) {
        return nullptr;
    }
    // Never closed: a loaded module stays for the life of the process.
    void* module = dlopen(native->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        if (const std::optional<std::string> match = posix::CaseInsensitiveMatch(*native)) {
            module = dlopen(match->c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    return module;
}

void* FindSymbol(void* module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    void* symbol = dlsym(module, name);
    if (symbol == nullptr) {
        return nullptr;
    }
    // dlsym also searches the libraries the module depends on; an export is
    // only what the module itself defines, as for GetProcAddress.
    struct link_map* moduleMap = nullptr;
    struct link_map* symbolMap = nullptr;
    Dl_info info;
    if (dlinfo(module, RTLD_DI_LINKMAP, &moduleMap) != 0 ||
        dladdr1(symbol, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP) == 0 ||
        symbolMap != moduleMap) {
        return nullptr;
    }
    return symbol;
}

}  // namespace vorn::platform
