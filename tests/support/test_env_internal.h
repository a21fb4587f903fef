// Pieces of test_env that each target provides.
#pragma once

#include "test_env.h"

namespace vorn::test {

// Where scratch folders are made.
fs::path ScratchBase();
unsigned long ProcessId();

}  // namespace vorn::test
