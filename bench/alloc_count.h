// Counts the allocations made through operator new in this program (the
// benchmark binary replaces the global operators).
#pragma once

#include <cstdint>

namespace vorn::bench {

// How many times operator new (any of its plain, array or nothrow forms) has
// been called in this process so far.
uint64_t AllocationCount();

}  // namespace vorn::bench
