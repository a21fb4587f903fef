/*
 * Finds the module's folder by asking the dynamic loader which file holds the address of this very
 * function.
 */
#include <dlfcn.h>

#include "module_dir.h"

namespace vorn::icon {

std::optional<std::filesystem::path> ModuleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) == 0 ||
        info.dli_fname == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace vorn::icon
