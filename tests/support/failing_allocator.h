// Allocation failure on demand, for test programs that check what the module
// does when memory runs out. A program linked with vorn_failing_allocator has
// every form of the global operator new and delete replaced (plain, array,
// nothrow, aligned): only the test program's own allocations are counted, so
// on Windows such a program links vorn_core itself rather than loading the
// module DLL, whose runtime has an allocator of its own.
//
// Until armed, every allocation succeeds.
#pragma once

namespace vorn::test {

enum class AllocationFailure {
    kOnce,       // only the n-th allocation fails; later ones succeed
    kFromThenOn  // the n-th and every later one fail
};

// Counts allocations from now on: the first `n` succeed, the next one fails
// (throwing std::bad_alloc, or answering null for the nothrow forms).
void FailAllocation(long n, AllocationFailure mode = AllocationFailure::kOnce);

// Disarms: every allocation succeeds again.
void StopFailingAllocations();

// Whether an allocation has failed since the last FailAllocation.
bool AllocationHasFailed();

// Allocations asked for since the last FailAllocation, failed ones included.
long AllocationsSinceArmed();

// Disarms for as long as it lives (for the test's own bookkeeping while armed).
class AllocationFailurePause {
  public:
    AllocationFailurePause();
    ~AllocationFailurePause();
    AllocationFailurePause(const AllocationFailurePause&) = delete;
    AllocationFailurePause& operator=(const AllocationFailurePause&) = delete;
};

}  // namespace vorn::test
