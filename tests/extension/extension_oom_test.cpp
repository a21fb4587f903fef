// Running out of memory while the list fills: nothing leaves the module, the
// file is closed, and the list is left empty and not loaded (so the next check
// tries again). This program replaces the global allocator (the failing
// allocator of the test support) so that it can fail the n-th allocation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/extension_list.h"
#include "extension_test_util.h"
#include "failing_allocator.h"
#include "install/install_dirs.h"
#include "open_handles.h"

namespace vorn::test {
namespace {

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
        FailAllocation(n, AllocationFailure::kFromThenOn);
        loaded = list.LoadExtensionList();
        StopFailingAllocations();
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
