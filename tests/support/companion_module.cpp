/*
 * Loads a library by path and finds its exports by name, with the Windows loader or with dlopen.
 * Failure of either step becomes a std::runtime_error.
 */
#include "companion_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>

namespace vorn::test {

CompanionModule::CompanionModule(const fs::path& dll) {
#if defined(_WIN32)
    m_module = LoadLibraryW(dll.wstring().c_str());
#else
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    m_module = dlopen(dll.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (m_module == nullptr) {
        throw std::runtime_error("cannot load " + dll.string());
    }
}

void* CompanionModule::Symbol(const char* name) const {
#if defined(_WIN32)
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_module), name));
#else
    void* symbol = dlsym(m_module, name);
#endif
    if (symbol == nullptr) {
        throw std::runtime_error(std::string("the companion lacks ") + name);
    }
    return symbol;
}

}  // namespace vorn::test
