// A companion DLL the test loads itself, from where the module will load it,
// so that both share one instance of it.
#pragma once

#include <string>

#include "test_env.h"

namespace vorn::test {

class CompanionModule {
  public:
    explicit CompanionModule(const fs::path& dll);

    // An export by name; throws when there is none.
    void* Symbol(const char* name) const;

    template <typename Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

  private:
    void* m_module = nullptr;
};

}  // namespace vorn::test
