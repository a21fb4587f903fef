// Several processes write through their own instance of the DLL into the
// same log file at once: every line arrives whole and exactly once, each
// process's lines in its order, also when the file is rotated under them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "vobrin_dir.h"
#include "writer_lines.h"

namespace vorn::test {
namespace {

struct ProcessesCase {
    const char* name;
    int children;
    int lines;  // per child
    int32_t level;
    uint64_t maxSize;  // 0: no limit
    int maxFiles;
};

void PrintTo(const ProcessesCase& c, std::ostream* os) {
    *os << c.name;
}

class VobrinProcessesTest : public testing::TestWithParam<ProcessesCase> {};

TEST_P(VobrinProcessesTest, EveryLineArrivesWholeOnceAndInItsProcesssOrder) {
    const ProcessesCase& c = GetParam();
    VobrinDir dir("level=2\nmax_size=" + std::to_string(c.maxSize) +
                  "\nmax_files=" + std::to_string(c.maxFiles) + "\n");
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int k = 0; k < c.children; ++k) {
        children.push_back(std::make_unique<ChildProcess>(
            BuiltProgram("vobrin_test_writer"),
            std::vector<std::string>{dir.Dll().string(), "child" + std::to_string(k),
                                     std::to_string(c.lines), std::to_string(c.level), "return"}));
    }
    for (auto& child : children) {
        ASSERT_EQ(child->Wait(), 0);
    }

    // Enough rotated files are kept for nothing to be dropped.
    EXPECT_FALSE(fs::exists(dir.LogPath(c.maxFiles)));
    std::map<std::string, int> next;
    for (const FileLine& line : dir.AllLines(c.maxFiles)) {
        const std::string name = line.text.substr(0, line.text.find(' '));
        const int n = next[name]++;
        ASSERT_EQ(line.text, WriterLine(name, n));
    }
    ASSERT_EQ(next.size(), static_cast<size_t>(c.children));
    for (const auto& [name, count] : next) {
        EXPECT_EQ(count, c.lines) << name;
    }
    if (c.maxSize > 0) {
        for (int index = 0; index < c.maxFiles; ++index) {
            EXPECT_LE(dir.ReadLog(index).size(), c.maxSize) << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, VobrinProcessesTest,
    testing::Values(ProcessesCase{"buffered_one_file", 8, 3000, 2, 0, 1},
                    ProcessesCase{"buffered_rotated", 8, 3000, 2, 64 * 1024, 100},
                    ProcessesCase{"every_line_a_batch_rotated", 6, 400, 5, 8 * 1024, 100}),
    [](const testing::TestParamInfo<ProcessesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
