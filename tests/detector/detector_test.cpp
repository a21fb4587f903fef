// The exports and the dispatch of Detect, driven through the built module as
// the product's host drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../companions/icon_control.h"
#include "install_tree.h"
#include "logging/log.h"
#include "module_host.h"
#include "pe_builder.h"

namespace vorn::test {
namespace {

// The pointer leads into the string's own buffer, so it is good only while that string lives. A
// temporary such as `path + u".missing"` lasts until the end of the full expression, which is long
// enough for the Detect call it is passed to.
const VornChar* Arg(const std::u16string& path) {
    return reinterpret_cast<const VornChar*>(path.c_str());
}

// The lines of a file too short for any PE header, for the entry-point and
// bound-executable checks.
std::vector<LogLine> ShortFileEntryPointLines(const std::u16string& path) {
    // The failed header read is logged as an error, yet the check still ends with its ordinary
    // "not found" line and adds no bit to the result.
    return {Line(LOG_ERROR, u"GetPeInfo失败！Path: %s\n", path),
            Line(LOG_INFO, u"未检测到PE入口点异常,file=%s\n", path)};
}
// No error line here, unlike the entry-point check: a short file simply counts as not bound.
std::vector<LogLine> ShortFileBindLines(const std::u16string& path) {
    return {Line(LOG_INFO, u"未检测到PE捆绑行为！Path: %s\n", path),
            Line(LOG_INFO, u"未检测PE捆绑行为,file=%s\n", path)};
}

// Keeps the order and the duplicates of the parts, since the tests compare whole logs line by
// line.
std::vector<LogLine> Concat(std::initializer_list<std::vector<LogLine>> parts) {
    std::vector<LogLine> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// GoogleTest builds a new fixture object for each test, so the tree and the host are not shared
// between tests.
class DetectorTest : public ::testing::Test {
  protected:
    // An install with the scriptable icon module answering `iconAnswer`.
    void SetUpWithIcon(int32_t mode, uint32_t iconAnswer = 0) {
        // Has to run before NewDetector: creating a detector already tries to load the icon
        // module, so a later install would be seen by the next Detect only.
        m_tree.InstallIconModule(IconKind::kScriptable);
        m_tree.Icon().Configure(mode, iconAnswer);
    }

    // The directory is joined without a separator, so ModuleEngineDir has to end in one. The
    // result must match the path in the load-failure line character for character.
    std::u16string IconModulePath() const {
        return m_tree.ModuleEngineDir() + u"pim\\VornDetectIcon.dll";
    }

    // Declared before the host, so the tree is built first and destroyed last.
    InstallTree m_tree;
    ModuleHost m_host;
};

// No icon module is installed, so a detector created in spite of the null pointer would have
// logged a failed load. The empty recorder shows that none was.
TEST_F(DetectorTest, CreateObjectWithNullOutPointerCreatesNothing) {
    EXPECT_EQ(m_host.create(nullptr), 0);
    EXPECT_TRUE(m_tree.Recorder().Lines().empty());
}

// Releasing hands the detector back to the module, so the pointer is not used after the second
// call.
TEST_F(DetectorTest, ReleaseObjectAnswersOneForADetectorAndZeroForNull) {
    SetUpWithIcon(ICON_GRANT);
    IDetectFaker* detector = m_host.NewDetector();
    EXPECT_EQ(m_host.release(nullptr), 0);
    EXPECT_EQ(m_host.release(detector), 1);
}

// Different addresses alone would not show that the icon object is separate too; the factory count
// does.
TEST_F(DetectorTest, DetectorsAreIndependent) {
    SetUpWithIcon(ICON_GRANT);
    IDetectFaker* first = m_host.NewDetector();
    IDetectFaker* second = m_host.NewDetector();
    EXPECT_NE(first, second);
    // Each detector asks the icon module for its own object.
    EXPECT_EQ(m_tree.Icon().FactoryCalls(), 2);
    m_host.release(first);
    m_host.release(second);
}

// The selection passed to Detect and the checks expected to run for it. Extension is bit 1, icon
// 2, entry point 4 and bind 8.
struct SelectionCase {
    const char* name;
    int32_t selection;
    bool extension;
    bool icon;
    bool entryPoint;
    bool bind;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// SelectionCase. It puts the case name in failure messages instead of raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter without a second Test base, which TestWithParam would
// bring in beside the fixture's own.
class SelectionTest : public DetectorTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, RunsTheSelectedChecksInOrder) {
    const SelectionCase& c = GetParam();
    // The module loads and its object answers 0, so the icon check runs and leaves its line but
    // sets no bit.
    SetUpWithIcon(ICON_GRANT, 0);
    // One byte is too short for a PE header, and ".bin" has no second extension before it, so the
    // result is 0 for every selection in the table.
    const std::u16string path = m_tree.WriteFile("short.bin", "x");
    IDetectFaker* detector = m_host.NewDetector();
    // Drops the lines written while the detector was created, so that the comparison below covers
    // Detect alone.
    m_tree.Recorder().TakeLines();

    EXPECT_EQ(detector->Detect(Arg(path), c.selection), 0);

    // Built up in the order in which Detect runs its checks, whatever the selection.
    std::vector<LogLine> expected;
    if (c.extension) {
        // The detector's first extension check loads the list.
        expected = {Line(LOG_INFO, u"扩展名列表配置文件不存在，加载默认扩展名列表！\n"),
                    Line(LOG_INFO, u"扩展名列表加载完成！\n"),
                    Line(LOG_INFO, u"未检测到扩展诱骗行为,file=%s\n", path)};
    }
    if (c.icon) {
        expected.push_back(Line(LOG_INFO, u"未检测到图标诱骗行为,file=%s\n", path));
    }
    if (c.entryPoint) {
        expected = Concat({expected, ShortFileEntryPointLines(path)});
    }
    if (c.bind) {
        expected = Concat({expected, ShortFileBindLines(path)});
    }
    // The closing line depends on the result being 0, not on a check having run: selections 0 and
    // 0x10 give this line and nothing else.
    expected.push_back(Line(LOG_INFO, u"未检测到异常,file=%s\n", path));
    EXPECT_EQ(m_tree.Recorder().TakeLines(), expected);
    // When selected, the icon object is asked exactly once, with the path unchanged.
    EXPECT_EQ(m_tree.Icon().Asked(),
              c.icon ? std::vector<std::u16string>{path} : std::vector<std::u16string>{});
    m_host.release(detector);
}

// Unknown bits are ignored rather than refused. 0x18 | 0x100 is 0x118, that is 0x100, 0x10 and 8,
// and of these only 8 selects a check.
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionTest,
    ::testing::Values(SelectionCase{"None", 0, false, false, false, false},
                      SelectionCase{"UnknownBitOnly", 0x10, false, false, false, false},
                      SelectionCase{"IconAndEntryPoint", 6, false, true, true, false},
                      SelectionCase{"EntryPointAndBind", 12, false, false, true, true},
                      SelectionCase{"BindWithUnknownBits", 0x18 | 0x100, false, false, false, true},
                      SelectionCase{"AllFourBits", 0xF, true, true, true, true},
                      SelectionCase{"All", DF_ALL, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetectorTest, DisguisedImageWithEntryPointInItsSecondSectionGetsBitsOneAndFour) {
    SetUpWithIcon(ICON_GRANT, 0);
    // The second section starts at 0x2000, so the entry point 0x2010 lies 0x10 bytes into it
    // instead of in the first section, which is what the entry-point check reports.
    const std::string image = pe::PeBuilder::Image32()
                                  .Section(0x1000, 0x200, std::string(0x200, '\x90'))
                                  .Section(0x2000, 0x200, std::string(0x200, '\xCC'))
                                  .EntryPoint(0x2010)
                                  .Build();
    // The ".pdf" in front of ".exe" is in the default list, which applies because the tree has no
    // list file.
    const std::u16string path = m_tree.WriteFile("invoice.pdf.exe", image);
    IDetectFaker* detector = m_host.NewDetector();
    m_tree.Recorder().TakeLines();

    // The sum is 1 + 4 = 5. The icon and bind checks run as well but find nothing.
    EXPECT_EQ(detector->Detect(Arg(path), DF_ALL), DF_EXTENSION | DF_ENTRYPOINT);

    // With a readable header the bind check goes on to look for a second PE header and logs that
    // there is none. The closing "nothing found" line is absent because the result is not 0.
    EXPECT_EQ(
        m_tree.Recorder().TakeLines(),
        (std::vector<LogLine>{Line(LOG_INFO, u"扩展名列表配置文件不存在，加载默认扩展名列表！\n"),
                              Line(LOG_INFO, u"扩展名列表加载完成！\n"),
                              Line(LOG_INFO, u"检测到扩展诱骗行为,file=%s\n", path),
                              Line(LOG_INFO, u"未检测到图标诱骗行为,file=%s\n", path),
                              Line(LOG_INFO, u"GetPeInfo成功！Path: %s\n", path),
                              Line(LOG_INFO, u"存在PE入口点异常！Path: %s\n", path),
                              Line(LOG_INFO, u"检测到PE入口点异常,file=%s\n", path),
                              Line(LOG_INFO, u"未检测到第二个PE头！\n"),
                              Line(LOG_INFO, u"未检测到PE捆绑行为！Path: %s\n", path),
                              Line(LOG_INFO, u"未检测PE捆绑行为,file=%s\n", path)}));
    m_host.release(detector);
}

TEST_F(DetectorTest, MissingOrNullPathReturnsZeroSilently) {
    // The module has to load for the silence below: without it each Detect would log a failed load
    // even for these paths.
    SetUpWithIcon(ICON_GRANT);
    IDetectFaker* detector = m_host.NewDetector();
    m_tree.Recorder().TakeLines();
    const std::u16string missing = m_tree.ModuleEngineDir() + u"no-such-file.exe";

    EXPECT_EQ(detector->Detect(Arg(missing), DF_ALL), 0);
    EXPECT_EQ(detector->Detect(nullptr, DF_ALL), 0);

    EXPECT_TRUE(m_tree.Recorder().TakeLines().empty());
    m_host.release(detector);
}

TEST_F(DetectorTest, DirectoryPassesTheExistenceTestAndTheChecksRunOnIt) {
    SetUpWithIcon(ICON_GRANT);
    IDetectFaker* detector = m_host.NewDetector();
    m_tree.Recorder().TakeLines();
    const std::u16string dir = ProductPath(m_tree.Scratch());

    // Both checks fail to open the directory. Each logs that as an error but sets no bit, so the
    // result is 0 and the closing line follows.
    EXPECT_EQ(detector->Detect(Arg(dir), DF_ENTRYPOINT | DF_BIND), 0);

    EXPECT_EQ(m_tree.Recorder().TakeLines(),
              (std::vector<LogLine>{Line(LOG_ERROR, u"GetPeInfo 打开文件失败！Path: %s\n", dir),
                                    Line(LOG_ERROR, u"GetPeInfo失败！Path: %s\n", dir),
                                    Line(LOG_INFO, u"未检测到PE入口点异常,file=%s\n", dir),
                                    Line(LOG_ERROR, u"CheckBind 打开文件失败！Path: %s\n", dir),
                                    Line(LOG_INFO, u"未检测PE捆绑行为,file=%s\n", dir),
                                    Line(LOG_INFO, u"未检测到异常,file=%s\n", dir)}));
    m_host.release(detector);
}

TEST_F(DetectorTest, MissingIconModuleIsRetriedAtTheStartOfEveryDetect) {
    // SetUpWithIcon is left out on purpose, so there is no icon module to load.
    const std::u16string path = m_tree.WriteFile("short.bin", "x");
    const LogLine loadFailed = Line(LOG_ERROR, u"加载模块失败,file=%s\n", IconModulePath());

    IDetectFaker* detector = m_host.NewDetector();
    // The first attempt is made while the detector is created, and its failure does not prevent
    // the creation.
    EXPECT_EQ(m_tree.Recorder().TakeLines(), std::vector<LogLine>{loadFailed});

    // The load is tried before the path is looked at, so the null path and the missing file each
    // still cost one failure line.
    EXPECT_EQ(detector->Detect(nullptr, DF_ALL), 0);
    EXPECT_EQ(detector->Detect(Arg(path + u".missing"), DF_ICON), 0);
    // The one call of the three that gets past the existence test, hence the single closing line.
    EXPECT_EQ(detector->Detect(Arg(path), DF_ICON), 0);

    // No icon result line: without an icon detector the check is silent.
    EXPECT_EQ(m_tree.Recorder().TakeLines(),
              (std::vector<LogLine>{loadFailed, loadFailed, loadFailed,
                                    Line(LOG_INFO, u"未检测到异常,file=%s\n", path)}));
    m_host.release(detector);
}

TEST_F(DetectorTest, IconModuleWithoutFactoryIsReportedWithoutPath) {
    m_tree.InstallIconModule(IconKind::kNoFactory);
    // The text has no path and no line end, unlike the line for a module that cannot be loaded.
    const LogLine noFactory =
        Line(LOG_ERROR, u"获取VornDetectIcon.dll模块函数CreateObject地址失败");

    IDetectFaker* detector = m_host.NewDetector();
    EXPECT_EQ(detector->Detect(nullptr, DF_ICON), 0);

    // One line comes from creating the detector and one from the Detect with a null path.
    EXPECT_EQ(m_tree.Recorder().TakeLines(), (std::vector<LogLine>{noFactory, noFactory}));
    m_host.release(detector);
}

TEST_F(DetectorTest, LoadedIconModuleIsNotAskedAgain) {
    SetUpWithIcon(ICON_GRANT);
    const std::u16string path = m_tree.WriteFile("short.bin", "x");

    IDetectFaker* detector = m_host.NewDetector();
    // Selection 0 runs no check but still passes the load step at the start of Detect, which is
    // the step under test.
    detector->Detect(Arg(path), 0);
    detector->Detect(Arg(path), 0);

    EXPECT_EQ(m_tree.Icon().FactoryCalls(), 1);
    // Nothing was taken from the recorder before, so the first line dates from the creation of the
    // detector. The assertion keeps `lines[0]` from reading an empty vector.
    const std::vector<LogLine> lines = m_tree.Recorder().TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Line(LOG_INFO, u"加载模块VornDetectIcon.dll成功！"));
    m_host.release(detector);
}

class IconFactoryRetryTest : public DetectorTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(IconFactoryRetryTest, IsRetriedSilentlyByEveryDetect) {
    SetUpWithIcon(GetParam());
    const std::u16string path = m_tree.WriteFile("short.bin", "x");

    IDetectFaker* detector = m_host.NewDetector();
    EXPECT_EQ(detector->Detect(Arg(path), DF_ICON), 0);
    EXPECT_EQ(detector->Detect(Arg(path), DF_ICON), 0);

    // One call when the detector is created and one for each of the two Detects.
    EXPECT_EQ(m_tree.Icon().FactoryCalls(), 3);
    EXPECT_TRUE(m_tree.Icon().Asked().empty());
    const LogLine nothingFound = Line(LOG_INFO, u"未检测到异常,file=%s\n", path);
    // The recorder was not emptied after the creation, so this also shows that creating the
    // detector logged neither success nor failure.
    EXPECT_EQ(m_tree.Recorder().TakeLines(), (std::vector<LogLine>{nothingFound, nothingFound}));
    m_host.release(detector);
}

// Two ways to end up without an object: the factory reports failure, or it reports success but
// leaves none.
INSTANTIATE_TEST_SUITE_P(Factories, IconFactoryRetryTest,
                         ::testing::Values(ICON_FACTORY_FAILS, ICON_SUCCEED_WITHOUT_OBJECT));

// The raw 32-bit answer of the icon object and whether Detect should take it as a finding.
struct IconAnswerCase {
    uint32_t answer;
    bool found;
};

void PrintTo(const IconAnswerCase& c, std::ostream* os) {
    *os << c.answer;
}

// The lines of a Detect(DF_ICON) whose icon detector answered.
std::vector<LogLine> IconAnsweredLines(bool found, const std::u16string& path) {
    // A finding makes the result nonzero, so the closing "nothing found" line is missing in this
    // case.
    if (found) {
        return {Line(LOG_INFO, u"检测到图标诱骗行为,file=%s\n", path)};
    }
    return {Line(LOG_INFO, u"未检测到图标诱骗行为,file=%s\n", path),
            Line(LOG_INFO, u"未检测到异常,file=%s\n", path)};
}

class IconFactoryFailingWithObjectTest : public DetectorTest,
                                         public ::testing::WithParamInterface<IconAnswerCase> {};

// The icon check looks at the pointer alone: an object the factory left
// behind while reporting failure is asked, and its answer counts. The load
// still failed, so every Detect tries it again, silently.
TEST_P(IconFactoryFailingWithObjectTest, ObjectIsAskedAndTheLoadIsRetried) {
    SetUpWithIcon(ICON_FAIL_WITH_OBJECT, GetParam().answer);
    const std::u16string path = m_tree.WriteFile("short.bin", "x");
    IDetectFaker* detector = m_host.NewDetector();
    EXPECT_TRUE(m_tree.Recorder().TakeLines().empty());

    // The same result is expected twice, because the failed load before each check does not take
    // the object's answer away.
    const int32_t expected = GetParam().found ? DF_ICON : 0;
    EXPECT_EQ(detector->Detect(Arg(path), DF_ICON), expected);
    EXPECT_EQ(detector->Detect(Arg(path), DF_ICON), expected);

    EXPECT_EQ(m_tree.Icon().FactoryCalls(), 3);
    // Three factory calls but two questions: creating the detector loads the module without asking
    // about a file.
    EXPECT_EQ(m_tree.Icon().Asked(), (std::vector<std::u16string>{path, path}));
    EXPECT_EQ(m_tree.Recorder().TakeLines(), Concat({IconAnsweredLines(GetParam().found, path),
                                                     IconAnsweredLines(GetParam().found, path)}));
    m_host.release(detector);
}

INSTANTIATE_TEST_SUITE_P(Answers, IconFactoryFailingWithObjectTest,
                         ::testing::Values(IconAnswerCase{0, false}, IconAnswerCase{1, true}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique within the suite, so the number gets a plain prefix.
                             return "Answer" + std::to_string(info.param.answer);
                         });

class IconAnswerTest : public DetectorTest, public ::testing::WithParamInterface<IconAnswerCase> {};

TEST_P(IconAnswerTest, OnlyTheLowByteOfTheAnswerCounts) {
    SetUpWithIcon(ICON_GRANT, GetParam().answer);
    const std::u16string path = m_tree.WriteFile("short.bin", "x");
    IDetectFaker* detector = m_host.NewDetector();
    m_tree.Recorder().TakeLines();

    const int32_t result = detector->Detect(Arg(path), DF_ICON);

    EXPECT_EQ(result, GetParam().found ? DF_ICON : 0);
    EXPECT_EQ(m_tree.Recorder().TakeLines(), IconAnsweredLines(GetParam().found, path));
    m_host.release(detector);
}

// 0x80 counts as found, so the whole byte is tested and not just bit 0. 0x100 has a low byte of 0
// and therefore counts as not found, although the full value is nonzero.
INSTANTIATE_TEST_SUITE_P(Answers, IconAnswerTest,
                         ::testing::Values(IconAnswerCase{0, false}, IconAnswerCase{1, true},
                                           IconAnswerCase{0x80, true}, IconAnswerCase{0xFF, true},
                                           IconAnswerCase{0x100, false}),
                         [](const auto& info) {
                             return "Answer" + std::to_string(info.param.answer);
                         });

}  // namespace
}  // namespace vorn::test

// C linkage matches the definition in c_host.c. The linker compares the name alone, so the
// parameter types have to be kept equal by hand.
extern "C" int32_t CHostDetect(void* detector, const uint16_t* path, int32_t selection);

namespace vorn::test {
namespace {

TEST_F(DetectorTest, HostWrittenAgainstTheBinaryLayoutGetsTheSameAnswers) {
    SetUpWithIcon(ICON_GRANT, 1);
    const std::u16string path = m_tree.WriteFile("short.bin", "x");
    IDetectFaker* detector = m_host.NewDetector();
    m_tree.Recorder().TakeLines();

    // Both character types are 16 bits wide, so the C side reads the same units without a copy.
    const auto* raw = reinterpret_cast<const uint16_t*>(path.c_str());
    // 2 | 8 runs both checks. The icon object answers 1 and the bind check finds nothing, which
    // leaves 2.
    EXPECT_EQ(CHostDetect(detector, raw, DF_ICON | DF_BIND), DF_ICON);
    // Selects no known check, so the icon object is not asked a second time and the last expected
    // line below comes from this call.
    EXPECT_EQ(CHostDetect(detector, raw, 0x10), 0);

    EXPECT_EQ(m_tree.Icon().Asked(), std::vector<std::u16string>{path});
    EXPECT_EQ(m_tree.Recorder().TakeLines(),
              (std::vector<LogLine>{Line(LOG_INFO, u"检测到图标诱骗行为,file=%s\n", path),
                                    Line(LOG_INFO, u"未检测到PE捆绑行为！Path: %s\n", path),
                                    Line(LOG_INFO, u"未检测PE捆绑行为,file=%s\n", path),
                                    Line(LOG_INFO, u"未检测到异常,file=%s\n", path)}));
    m_host.release(detector);
}

}  // namespace
}  // namespace vorn::test
