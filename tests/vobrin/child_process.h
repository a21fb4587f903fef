// A program the test starts as a process of its own (no shell), to wait for.
#pragma once

#include <string>
#include <vector>

#include "test_env.h"

namespace vorn::test {

class ChildProcess {
  public:
    // Starts `program` with `args`; throws when it cannot be started.
    ChildProcess(const fs::path& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end; the exit status (-1 when it did not exit normally).
    int Wait();

  private:
#if defined(_WIN32)
    void* m_process = nullptr;
#else
    int m_pid = -1;
#endif
};

// A program the build put beside the test program ("<name>.exe" on Windows).
fs::path BuiltProgram(const std::string& name);

}  // namespace vorn::test
