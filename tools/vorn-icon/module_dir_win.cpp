/*
 * Finds the module's folder by looking up which loaded module contains the address of this very
 * function.
 */
#include <windows.h>

#include <string>

#include "module_dir.h"

namespace vorn::icon {

std::optional<std::filesystem::path> ModuleDirectory() {
    HMODULE self = nullptr;
    // The reference count is left alone, so no FreeLibrary has to follow.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ModuleDirectory), &self)) {
        return std::nullopt;
    }
    // Grown until the name fits: a name that fills the buffer may be cut.
    std::wstring name(MAX_PATH, L'\0');
    // Sizes double from 260 to 16640; the next, 33280, ends the loop without an answer.
    while (name.size() <= 32768) {
        const DWORD length = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
    return std::nullopt;
}

}  // namespace vorn::icon
