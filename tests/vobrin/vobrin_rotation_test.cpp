// The log file capped by rotation: when the next line would take Vobrin.log
// past max_size it becomes Vobrin.log.1 (.1 becomes .2, ..., up to
// max_files), so the files hold the newest lines, in order, each file within
// the limit unless a single line is longer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vobrin_dir.h"
#include "writer_lines.h"

namespace vorn::test {
namespace {

const char16_t kTag[] = u"VornDetectFacker";

struct RotationCase {
    const char* name;
    uint64_t maxSize;
    int maxFiles;
    int lines;
    int32_t level;     // of every line but the last, which is a failure line
    int oldLines = 0;  // lines in Vobrin.log before the DLL writes
    // max_size set to the old lines and the first line written: that line
    // fills the file exactly, and stays in it.
    bool firstLineFills = false;
};

void PrintTo(const RotationCase& c, std::ostream* os) {
    *os << c.name;
}

// The bytes of a line of this thread in the file, less its text.
size_t HeadLength(int32_t level) {
    const std::string levelName = level == 5 ? "ERROR" : "INFO";
    return std::string("2026-12-22 16:00:14.123 [").size() + std::to_string(OsThreadId()).size() +
           std::string("] ").size() + levelName.size() + std::string(" VornDetectFacker: ").size();
}

std::string OldLine(int k) {
    return "2026-01-01 00:00:00.000 [1] INFO VornDetectFacker: old " + std::to_string(k) + "\n";
}

class VobrinRotationTest : public testing::TestWithParam<RotationCase> {};

TEST_P(VobrinRotationTest, FilesHoldTheNewestLinesInOrderWithinTheLimit) {
    const RotationCase& c = GetParam();
    // What each file must hold: the lines packed in order, a new file begun
    // where the next line would not fit.
    std::vector<std::vector<std::string>> files(1);
    uint64_t used = 0;
    std::string old;
    for (int k = 0; k < c.oldLines; ++k) {
        old += OldLine(k);
        files.back().push_back("old " + std::to_string(k));
    }
    const uint64_t maxSize =
        c.firstLineFills
            ? old.size() + HeadLength(c.lines == 1 ? 5 : c.level) + WriterLine("rot", 0).size() + 1
            : c.maxSize;
    VobrinDir dir("level=2\nmax_size=" + std::to_string(maxSize) +
                  "\nmax_files=" + std::to_string(c.maxFiles) + "\n");
    WriteBytes(dir.LogPath(), old);
    used = old.size();
    for (int n = 0; n < c.lines; ++n) {
        const int32_t level = n == c.lines - 1 ? 5 : c.level;
        const std::string text = WriterLine("rot", n);
        ASSERT_EQ(dir.Writer().Write(level, kTag, WriterLineText("rot", n).c_str()), 1);
        const uint64_t size = HeadLength(level) + text.size() + 1;
        if (maxSize > 0 && used > 0 && used + size > maxSize) {
            files.emplace_back();
            used = 0;
        }
        files.back().push_back(text);
        used += size;
    }

    for (int index = 0; index <= c.maxFiles; ++index) {
        SCOPED_TRACE("file " + dir.LogPath(index).filename().string());
        if (static_cast<size_t>(index) >= files.size()) {
            EXPECT_FALSE(fs::exists(dir.LogPath(index)));
            continue;
        }
        std::vector<std::string> texts;
        for (const std::string& line : SplitLines(dir.ReadLog(index))) {
            FileLine parsed;
            EXPECT_TRUE(ParseFileLine(line, parsed)) << line;
            texts.push_back(parsed.text);
        }
        EXPECT_EQ(texts, files[files.size() - 1 - static_cast<size_t>(index)]);
        const bool holdsOldLines = !texts.empty() && texts[0].rfind("old ", 0) == 0;
        if (maxSize > 0 && texts.size() > 1 && !holdsOldLines) {
            EXPECT_LE(dir.ReadLog(index).size(), maxSize);
        }
    }
    EXPECT_FALSE(fs::exists(dir.LogPath(c.maxFiles + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, VobrinRotationTest,
    testing::Values(RotationCase{"three_files_nothing_dropped", 4096, 3, 90, 2},
                    RotationCase{"oldest_files_dropped", 4096, 2, 300, 2},
                    RotationCase{"one_rotated_file", 1024, 1, 50, 2},
                    RotationCase{"each_line_written_alone", 2048, 3, 60, 5},
                    // Lines of about 75 to 130 bytes: the longer ones alone.
                    RotationCase{"lines_longer_than_the_limit", 100, 100, 40, 2},
                    RotationCase{"existing_file_counts", 4096, 3, 60, 2, 60},
                    RotationCase{"existing_file_over_the_limit", 1024, 3, 10, 2, 40},
                    RotationCase{"no_limit", 0, 3, 300, 2},
                    RotationCase{"a_line_that_fills_the_file_stays", 0, 3, 5, 5, 3, true}),
    [](const testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
