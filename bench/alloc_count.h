// Counts the allocations made through operator new in this program (the
// benchmark binary replaces the global operators).
#pragma once

#include <cstdint>

namespace vorn::bench {

// How many times operator new (any of its plain, array, nothrow or aligned
// forms) has been called since the program's static initialisation.
uint64_t AllocationCount();

}  // namespace vorn::bench
