// Drives the scriptable icon module installed in an InstallTree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "companion_module.h"

namespace vorn::test {

class IconStub {
  public:
    explicit IconStub(const fs::path& dll) : m_module(dll) {}

    // What the factory does (ICON_* of icon_control.h) and the value CheckIcon
    // returns. Call before the module creates its detector.
    void Configure(int32_t mode, uint32_t answer = 0);
    int32_t FactoryCalls() const;
    // The paths CheckIcon was asked about, in order.
    std::vector<std::u16string> Asked() const;

  private:
    CompanionModule m_module;
};

}  // namespace vorn::test
