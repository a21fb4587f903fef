/*
 * Replaces the global operator new and delete with forms over the C allocator that can fail at a
 * chosen allocation. The new operators end in Allocate or AllocateAligned, which first ask
 * ThisAllocationFails; the throwing forms turn a null answer into std::bad_alloc. FailAllocation
 * sets the index to fail at and restarts the count. The state is shared by the whole process, so
 * allocations of other threads count too.
 */
#include "failing_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace vorn::test {

namespace {

std::atomic<bool> g_armed{false};
// A count rather than a flag, so that pauses can nest or overlap between threads.
std::atomic<int> g_paused{0};
std::atomic<long> g_failAt{0};
std::atomic<bool> g_fromThenOn{false};
std::atomic<long> g_counted{0};
std::atomic<bool> g_failed{false};

// After FailAllocation(2), indexes 0 and 1 succeed and 2 fails; index 3 succeeds with kOnce and
// fails with kFromThenOn. Paused allocations return before the count, so they do not shift the
// index.
bool ThisAllocationFails() {
    if (!g_armed.load() || g_paused.load() > 0) {
        return false;
    }
    // The atomic step gives each counted allocation an index of its own, so just one can equal
    // failAt.
    const long index = g_counted.fetch_add(1);
    const long failAt = g_failAt.load();
    if (index == failAt || (index > failAt && g_fromThenOn.load())) {
        g_failed.store(true);
        return true;
    }
    return false;
}

void* Allocate(std::size_t size) noexcept {
    if (ThisAllocationFails()) {
        return nullptr;
    }
    // malloc(0) may answer null, which the callers would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (ThisAllocationFails()) {
        return nullptr;
    }
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (size == 0) {
        size = 1;
    }
#if defined(_WIN32)
    return _aligned_malloc(size, align);
#else
    void* p = nullptr;
    // posix_memalign refuses an alignment smaller than a pointer, so 4 is raised to 8 on a 64-bit
    // system.
    return posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size) == 0 ? p
                                                                                        : nullptr;
#endif
}

// Memory from _aligned_malloc must not go to free, so the aligned deletes end here and the plain
// ones in std::free.
void FreeAligned(void* p) noexcept {
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

// Disarms first and arms last, so that an allocation starting meanwhile on another thread is not
// judged by half-set values.
void FailAllocation(long n, AllocationFailure mode) {
    g_armed.store(false);
    g_failAt.store(n);
    g_fromThenOn.store(mode == AllocationFailure::kFromThenOn);
    g_counted.store(0);
    g_failed.store(false);
    g_armed.store(true);
}

// Leaves the count and the failed flag as they are, so both can still be read afterwards.
void StopFailingAllocations() {
    g_armed.store(false);
}

bool AllocationHasFailed() {
    return g_failed.load();
}

long AllocationsSinceArmed() {
    return g_counted.load();
}

AllocationFailurePause::AllocationFailurePause() {
    g_paused.fetch_add(1);
}

AllocationFailurePause::~AllocationFailurePause() {
    g_paused.fetch_sub(1);
}

}  // namespace vorn::test

using vorn::test::Allocate;
using vorn::test::AllocateAligned;
using vorn::test::AllocateAlignedOrThrow;
using vorn::test::AllocateOrThrow;
using vorn::test::FreeAligned;

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    FreeAligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    FreeAligned(p);
}
