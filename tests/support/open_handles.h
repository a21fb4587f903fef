// What the test process holds open, for tests that check that the module
// leaves nothing open.
#pragma once

#include "test_env.h"

namespace vorn::test {

// The number of handles the process holds on Windows (GetProcessHandleCount,
// or where that answers 0, as under Wine, the process's entries in the
// system's handle table); natively the number of its open file descriptors.
long OpenHandleCount();

// True when no handle of this process, and on Windows of any process, holds
// the file open: on Windows an open that shares nothing succeeds only then;
// natively no descriptor of this process names the file.
bool NobodyHoldsOpen(const fs::path& file);

}  // namespace vorn::test
