/*
 * Loads the detector module from the test program's folder and binds its create and release
 * exports, through which tests make detectors.
 */
#include "module_host.h"

#include <stdexcept>

namespace vorn::test {

const char* ModuleFileName() {
#if defined(_WIN32)
    return "VornDetectFaker.dll";
#else
    return "libVornDetectFaker.so";
#endif
}

ModuleHost::ModuleHost() : m_module(ProgramDir() / ModuleFileName()) {
    create = m_module.Function<PFN_VORN_CREATE_OBJECT>("CreateObject");
    release = m_module.Function<PFN_VORN_RELEASE_OBJECT>("ReleaseObject");
}

IDetectFaker* ModuleHost::NewDetector() const {
    IDetectFaker* detector = nullptr;
    // Only the answer 1 together with a non-null pointer counts as success.
    if (create(&detector) != 1 || detector == nullptr) {
        throw std::runtime_error("CreateObject failed");
    }
    return detector;
}

}  // namespace vorn::test
