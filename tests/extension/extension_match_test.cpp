// Which paths carry a decoy extension: the text between the last two dots of
// the whole path, compared with the list's entries, ASCII letters without case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/extension_list.h"
#include "extension_test_util.h"

namespace vorn::test {
namespace {

struct PathCase {
    const char* name;
    const char16_t* path;
    bool found;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class ExtensionPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ExtensionPathTest, FindsTheDecoyExtension) {
    InstallTree tree;
    ExtensionList list;
    EXPECT_EQ(list.IsDecoyExtension(GetParam().path), GetParam().found) << ToUtf8(GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExtensionPathTest,
    ::testing::Values(
        PathCase{"DocInFrontOfExe", u"C:\\work\\report.doc.exe", true},
        PathCase{"UpperCaseFolds", u"C:\\work\\INVOICE.PDF.scr", true},
        PathCase{"MixedCaseFolds", u"C:\\work\\a.DocX.exe", true},
        PathCase{"FinalExtensionIsNotLookedAt", u"C:\\work\\photo.jpg.png", true},
        PathCase{"OneDot", u"C:\\work\\setup.exe", false},
        PathCase{"NoDot", u"C:\\work\\setup", false},
        PathCase{"DotInFolderNameSpansTheSeparator", u"C:\\my.docs\\setup.exe", false},
        PathCase{"DotsOnlyInFolders", u"C:\\work\\old.doc.d\\setup", true},
        PathCase{"UnlistedInner", u"C:\\work\\a.tar.gz", false},
        PathCase{"TrailingDot", u"C:\\work\\memo.doc.", true},
        PathCase{"AdjacentDotsGiveALoneDot", u"C:\\work\\x..exe", false},
        PathCase{"ThreeExtensionsUseTheLastTwoDots", u"C:\\work\\a.pdf.doc.exe", true},
        PathCase{"ThreeExtensionsInnerUnlisted", u"C:\\work\\a.doc.zip.exe", false},
        PathCase{"DotsAtTheStart", u".doc.exe", true},
        PathCase{"LongerThanAnEntry", u"C:\\work\\a.docs.exe", false},
        PathCase{"ShorterThanAnEntry", u"C:\\work\\a.do.exe", false},
        PathCase{"SpaceKeptInTheInnerText", u"C:\\work\\a.doc .exe", false},
        // Only A to Z fold: full-width letters, or a long s that a Unicode
        // upper-casing would turn into "S", are other characters.
        PathCase{"FullWidthLettersDoNotFold", u"C:\\work\\a.\uFF24\uFF2F\uFF23.exe", false},
        PathCase{"LongSDoesNotFold", u"C:\\work\\a.xl\u017F.exe", false},
        PathCase{"EmptyPath", u"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtensionMatchTest, OnlyAsciiLettersFoldInEntriesFromTheFile) {
    InstallTree tree;
    WriteListFile(tree, ".kml\n.PPS\n.az\n");
    ExtensionList list;

    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\w\\a.KML.exe"));
    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\w\\a.AZ.exe")) << "the first and last letters";
    EXPECT_TRUE(list.IsDecoyExtension(u"C:\\w\\a.pps.exe"));
    // U+212A KELVIN SIGN lower-cases to "k" under Unicode rules.
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\w\\a.\u212Aml.exe"));
    // Only the list counts: the defaults are not added to a file's entries.
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\w\\a.doc.exe"));
}

TEST(ExtensionMatchTest, EmptyEntryNeverMatches) {
    InstallTree tree;
    WriteListFile(tree, "\r\r\n");
    ExtensionList list;
    ASSERT_TRUE(list.LoadExtensionList());
    ASSERT_EQ(list.Extensions(), std::vector<std::u16string>{u""});

    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\w\\x..exe"));
    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\w\\x.exe"));
}

TEST(ExtensionMatchTest, EmptyListFileFindsNothing) {
    InstallTree tree;
    WriteListFile(tree, "");
    ExtensionList list;

    EXPECT_FALSE(list.IsDecoyExtension(u"C:\\w\\report.doc.exe"));
    EXPECT_TRUE(list.IsLoaded());
}

}  // namespace
}  // namespace vorn::test
