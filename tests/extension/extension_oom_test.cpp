// Running out of memory while the list fills: nothing leaves the module, the
// file is closed, and the list is left empty and not loaded (so the next check
// tries again). This program replaces the global allocator so that it can
// fail the n-th allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "checks/extension_list.h"
#include "extension_test_util.h"
#include "install/install_dirs.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Allocations left before the next one fails; negative: never fail.
long g_allocationsLeft = -1;

void* Allocate(std::size_t size) {
    if (g_allocationsLeft == 0) {
        throw std::bad_alloc();
    }
    if (g_allocationsLeft > 0) {
        --g_allocationsLeft;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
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

namespace vorn::test {
namespace {

// True when nothing holds the file open: on Windows an open that shares
// nothing succeeds only then; natively no descriptor of this process names it.
bool NobodyHoldsOpen(const fs::path& file) {
#if defined(_WIN32)
    HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(h);
    return true;
#else
    const fs::path target = fs::canonical(file);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored) == target) {
            return false;
        }
    }
    return true;
#endif
}

TEST(ExtensionOomTest, EveryFailedAllocationLeavesAnEmptyUnloadedListAndAClosedFile) {
    InstallTree tree;
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // Longer than a string's inline capacity: every entry allocates.
        bytes += ".extension-" + std::to_string(i) + "\r\n";
    }
    WriteListFile(tree, bytes);
    const fs::path file = tree.PimDir() / "extlist.dat";
    // The process-wide state first, so that only the list's own allocations
    // are counted.
    GetEngineDir();
    {
        ExtensionList warmUp;
        ASSERT_TRUE(warmUp.LoadExtensionList());
    }

    bool loaded = false;
    long failures = 0;
    for (long n = 0; !loaded; ++n) {
        ExtensionList list;
        g_allocationsLeft = n;
        loaded = list.LoadExtensionList();
        g_allocationsLeft = -1;
        if (loaded) {
            EXPECT_TRUE(list.IsLoaded());
            EXPECT_EQ(list.Extensions().size(), 300u);
        } else {
            ++failures;
            ASSERT_FALSE(list.IsLoaded()) << n;
            ASSERT_TRUE(list.Extensions().empty()) << n;
            ASSERT_TRUE(NobodyHoldsOpen(file)) << n;
        }
    }
    // Hundreds of entries, each allocated: many places to fail.
    EXPECT_GT(failures, 300);
}

}  // namespace
}  // namespace vorn::test
