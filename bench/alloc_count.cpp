// The benchmark binary's allocations are counted by the tests' replacement of
// the global operator new (vorn_failing_allocator), armed here never to fail.
// The module's code is linked in statically, so its allocations count too.
#include "alloc_count.h"

#include <climits>

#include "failing_allocator.h"

namespace {

const bool g_counting = [] {
    vorn::test::FailAllocation(LONG_MAX);
    return true;
}();

}  // namespace

namespace vorn::bench {

uint64_t AllocationCount() {
    return static_cast<uint64_t>(vorn::test::AllocationsSinceArmed());
}

}  // namespace vorn::bench
