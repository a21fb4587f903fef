// The list file's bytes and the entries they give. On the Windows target the
// file goes through the real runtime's text mode, natively through the
// platform's stand-in: the same table holds for both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/extension_list.h"
#include "extension_test_util.h"

namespace vorn::test {
namespace {

using namespace std::string_literals;

struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> entries;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::vector<std::u16string> RepeatEntry(const std::u16string& entry, size_t times) {
    return std::vector<std::u16string>(times, entry);
}

std::vector<std::u16string> Alternate(const std::u16string& a, const std::u16string& b,
                                      size_t times) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < times; ++i) {
        out.push_back(a);
        out.push_back(b);
    }
    return out;
}

std::vector<std::u16string> Join(std::vector<std::u16string> a,
                                 const std::vector<std::u16string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string k99(99, 'a');
const std::string k150 = std::string(99, 'b') + std::string(51, 'c');

std::vector<FileCase> FileCases() {
    return {
        {"CrLfLines", ".doc\r\n.exe\r\n", {u".doc", u".exe"}},
        {"LfLines", ".doc\n.pdf\n", {u".doc", u".pdf"}},
        {"DuplicatesStay", ".doc\n.doc\n", {u".doc", u".doc"}},
        // A lone CR is no line end: CR-separated entries run together in
        // pieces of 99 bytes, the CRs removed.
        {"LfThenLoneCr", ".doc\n\r.pdf\n", {u".doc", u".pdf"}},
        {"LoneCrJoinsEntries", ".doc\r.pdf\r\n", {u".doc.pdf"}},
        {"LoneCrLongLine",
         Repeat(".abc\r", 25),
         {Ascii(Repeat(".abc", 20)), Ascii(Repeat(".abc", 5))}},
        // CR then CR LF reaches the reader as CR LF: an empty entry.
        {"CrCrLfGivesEmptyEntry", ".doc\n\r\r\n.pdf\n", {u".doc", u"", u".pdf"}},
        {"Exactly99ThenLf", k99 + "\n.pdf\n", {Ascii(k99), u".pdf"}},
        // The CR LF is counted as one byte: the LF arrives alone and is no
        // entry (read untranslated, "\r\n" would give an empty entry).
        {"Exactly99ThenCrLf", k99 + "\r\n.pdf\r\n", {Ascii(k99), u".pdf"}},
        {"Exactly98ThenCrLf", std::string(98, 'a') + "\r\n", {Ascii(std::string(98, 'a'))}},
        {"LastLine100WithoutLf", ".doc\n" + k99 + "z", {u".doc", Ascii(k99)}},
        {"Line150ThenLf", k150 + "\n", {Ascii(std::string(99, 'b')), Ascii(std::string(51, 'c'))}},
        {"LastLineWithoutLf", ".doc\n.pdf", {u".doc", u".pdf"}},
        {"SingleCharLastLineWithoutLf", ".doc\na", {u".doc"}},
        {"SingleCharLastLineWithLf", ".doc\na\n", {u".doc", u"a"}},
        {"SingleCharLastLineWithCrLf", ".doc\na\r\n", {u".doc", u"a"}},
        {"EmbeddedNulEndsTheEntry", ".doc\0xyz\n.pdf\n"s, {u".doc", u".pdf"}},
        {"LeadingNulDropsTheLine", "\0.doc\n.pdf\n"s, {u".pdf"}},
        {"CtrlZEndsTheFile", ".doc\n\x1a.pdf\n", {u".doc"}},
        {"CtrlZInsideALine", ".doc\x1a.pdf\n.png\n", {u".doc"}},
        {"CtrlZFirst", "\x1a.doc\n", {}},
        // The mark is text of the thread's code page (1252 or Latin-1 here).
        {"Utf8ByteOrderMarkIsText",
         "\xEF\xBB\xBF.doc\n.pdf\n",
         {u"\u00EF\u00BB\u00BF.doc", u".pdf"}},
        {"EmptyFile", "", {}},
        {"BlankLine", "\n", {}},
        {"BlankCrLfLine", "\r\n", {}},
        {"BlankLinesBetween", ".doc\n\n\r\n.pdf\n", {u".doc", u".pdf"}},
        {"SpacesAndTabsStay", " .pdf \n\t.doc\n", {u" .pdf ", u"\t.doc"}},
        {"NoCommentSyntax", "# .doc\n;.pdf\n", {u"# .doc", u";.pdf"}},
        // The runtime reads ahead in blocks; a CR LF split across a block
        // boundary (bytes 4095 and 4096) is still one line end.
        {"CrLfAcrossReadAheadBlock", Repeat(".doc\r\n", 682) + "ab\n" + "\r\n" + ".pdf\r\n",
         Join(Join(RepeatEntry(u".doc", 682), {u"ab"}), {u".pdf"})},
        {"ManyMixedLines", Repeat(".doc\r\n.pdf\n", 1000), Alternate(u".doc", u".pdf", 1000)},
    };
}

class ExtensionFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ExtensionFileTest, GivesTheseEntries) {
    InstallTree tree;
    WriteListFile(tree, GetParam().bytes);

    ExtensionList list;
    EXPECT_TRUE(list.LoadExtensionList());

    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.Extensions(), GetParam().entries);
    // Whatever the file holds (even nothing), it is what the list came from.
    EXPECT_EQ(tree.Recorder().Lines(),
              (std::vector<LogLine>{
                  Line(LOG_INFO, u"扩展名列表配置文件加载完成！Path: %s\n", ListFilePath(tree)),
                  Line(LOG_INFO, u"扩展名列表加载完成！\n")}));
}

INSTANTIATE_TEST_SUITE_P(Contents, ExtensionFileTest, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
