// What the test process holds open, for tests that check that the module
// leaves nothing open.
#pragma once

#include "test_env.h"

namespace vorn::test {

// The number of handles the process holds on Windows (GetProcessHandleCount,
// or where that answers 0, as under Wine, the process's entries in the
// system's handle table); natively the number of its open file descriptors
// and of the regions of files it has mapped (/proc/self/maps).
long OpenHandleCount();

// True when no handle of this process, and on Windows of any process, holds
// the file open, and no view of it is mapped in this process: on Windows an
// open that shares nothing succeeds, and no view in the address space names
// the file (GetMappedFileNameW); natively no descriptor of this process names
// the file, nor does a region of /proc/self/maps.
bool NobodyHoldsOpen(const fs::path& file);

}  // namespace vorn::test
