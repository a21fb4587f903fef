// Loads the built module the way the product's host does: by path, with
// "CreateObject" and "ReleaseObject" looked up by name.
#pragma once

#include "companion_module.h"
#include "vorn/detect_faker.h"

namespace vorn::test {

// The module's file name in the build folder.
const char* ModuleFileName();

class ModuleHost {
  public:
    ModuleHost();

    PFN_VORN_CREATE_OBJECT create;
    PFN_VORN_RELEASE_OBJECT release;

    // A new detector; fails the test when CreateObject fails.
    IDetectFaker* NewDetector() const;

  private:
    CompanionModule m_module;
};

}  // namespace vorn::test
