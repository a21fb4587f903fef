// The in-process tap: it sees exactly the lines at or above its level, on the
// writing thread, before Write returns; IsLevelEnabled answers for the file
// and the tap together; the file keeps its own levels.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "vobrin_dir.h"

namespace vorn::test {
namespace {

const char16_t kTag[] = u"VornDetectFacker";

struct TappedLine {
    uint32_t threadId;
    int32_t level;
    std::string module;
    std::string text;
};

void VOBRIN_CALL Record(void* context, const VobrinTapLine* line) {
    static_cast<std::vector<TappedLine>*>(context)->push_back(
        {line->threadId, line->level, line->module, line->text});
}

struct TapCase {
    const char* name;
    const char* ini;
    int32_t fileLevel;  // INT32_MAX: no log file
    int32_t tapLevel;
    bool allLevels;  // installed with VobrinSetTap
};

void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class VobrinTapTest : public testing::TestWithParam<TapCase> {};

TEST_P(VobrinTapTest, TapSeesItsLevelsAndTheFileItsOwn) {
    const TapCase& c = GetParam();
    VobrinDir dir(std::string(c.ini));
    ILogWriter& writer = dir.Writer();
    std::vector<TappedLine> tapped;
    if (c.allLevels) {
        ASSERT_EQ(dir.SetTap()(&Record, &tapped), 1);
    } else {
        ASSERT_EQ(dir.SetTapLevel()(&Record, &tapped, c.tapLevel), 1);
    }

    // The highest level last: its flush brings every file line before it.
    const int32_t levels[] = {INT32_MIN, -1, 1, 2, 4, 5, 6, 9};
    std::vector<std::string> fileTexts;
    for (int32_t level : levels) {
        const bool toFile = level >= c.fileLevel;
        const bool toTap = level >= c.tapLevel;
        EXPECT_EQ(writer.IsLevelEnabled(level), toFile || toTap ? 1 : 0) << level;
        const std::string text = "level " + std::to_string(level);
        const size_t before = tapped.size();
        const std::u16string wide =
            u"level " + std::u16string(text.begin() + 6, text.end()) + u"\nsecond part\n";
        writer.Write(level, kTag, wide.c_str());
        ASSERT_EQ(tapped.size(), before + (toTap ? 1 : 0)) << level;
        if (toTap) {
            EXPECT_EQ(tapped.back().threadId, OsThreadId());
            EXPECT_EQ(tapped.back().level, level);
            EXPECT_EQ(tapped.back().module, "VornDetectFacker");
            // As written, less the final line break.
            EXPECT_EQ(tapped.back().text, text + "\nsecond part");
        }
        if (toFile) {
            fileTexts.push_back(text + "\\nsecond part");
        }
    }
    std::vector<std::string> written;
    for (const FileLine& line : dir.AllLines()) {
        written.push_back(line.text);
    }
    EXPECT_EQ(written, fileTexts);
}

INSTANTIATE_TEST_SUITE_P(Levels, VobrinTapTest,
                         testing::Values(
                             // The scanner's everyday run: failures to the file and to the tap.
                             TapCase{"failures_to_file_and_tap", "level=5\n", 5, 5, false},
                             TapCase{"file_below_the_tap", "level=2\n", 2, 5, false},
                             TapCase{"tap_below_the_file", "level=9\n", 9, 2, false},
                             TapCase{"tap_without_a_file", "level=2\nfile=\n", INT32_MAX, 5, false},
                             TapCase{"every_level_to_the_tap", "level=5\n", 5, INT32_MIN, true}),
                         [](const testing::TestParamInfo<TapCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(VobrinTapRemovalTest, RemovedTapIsNotCalledAndLevelsAreTheFilesAgain) {
    VobrinDir dir("level=5\n");
    ILogWriter& writer = dir.Writer();
    std::vector<TappedLine> tapped;
    ASSERT_EQ(dir.SetTapLevel()(&Record, &tapped, 2), 1);
    EXPECT_EQ(writer.IsLevelEnabled(2), 1);
    writer.Write(2, kTag, u"seen");

    ASSERT_EQ(dir.SetTapLevel()(nullptr, nullptr, 2), 1);
    EXPECT_EQ(writer.IsLevelEnabled(2), 0);
    EXPECT_EQ(writer.IsLevelEnabled(5), 1);
    writer.Write(2, kTag, u"not seen");
    writer.Write(5, kTag, u"not seen either");

    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0].text, "seen");
}

}  // namespace
}  // namespace vorn::test
