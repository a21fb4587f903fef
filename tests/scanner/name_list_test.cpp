#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "source/name_list.h"

namespace vorn::scan {
namespace {

std::vector<std::string> NamesOf(const std::string& bytes, char delimiter) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    NameList list(stream, true, delimiter, "test");
    std::vector<std::string> names;
    std::string name;
    bool cut = false;
    while (list.Next(name, cut)) {
        EXPECT_FALSE(cut);
        names.push_back(name);
    }
    std::string message;
    EXPECT_FALSE(list.Failed(message)) << message;
    return names;
}

using Names = std::vector<std::string>;

TEST(NameListTest, LinesEndWithLfOrCrLfAndEmptyOnesAreSkipped) {
    EXPECT_EQ(NamesOf("a\nb\r\n\n\r\nc", '\n'), (Names{"a", "b", "c"}));
    EXPECT_EQ(NamesOf("", '\n'), Names{});
    EXPECT_EQ(NamesOf("\n\n", '\n'), Names{});
    // Only the CR before the line break goes; one inside stays.
    EXPECT_EQ(NamesOf("a\rb\n", '\n'), (Names{"a\rb"}));
    EXPECT_EQ(NamesOf(" spaced name \n", '\n'), (Names{" spaced name "}));
}

// An editor's UTF-8 byte-order mark is no part of the first name; bytes
// that only begin like one are kept.
TEST(NameListTest, AUtf8ByteOrderMarkAtTheStartIsDropped) {
    EXPECT_EQ(NamesOf("\xEF\xBB\xBF"
                      "a.exe\nb.exe\n",
                      '\n'),
              (Names{"a.exe", "b.exe"}));
    EXPECT_EQ(NamesOf("\xEF\xBB\xBF\n", '\n'), Names{});
    EXPECT_EQ(NamesOf(std::string("\xEF\xBB\xBF"
                                  "a\0b",
                                  6),
                      '\0'),
              (Names{"a", "b"}));
    // Only at the start: a second one belongs to its name.
    EXPECT_EQ(NamesOf("a\n\xEF\xBB\xBF"
                      "b\n",
                      '\n'),
              (Names{"a",
                     "\xEF\xBB\xBF"
                     "b"}));
    EXPECT_EQ(NamesOf("\xEF\xBB"
                      "x\n",
                      '\n'),
              (Names{"\xEF\xBB"
                     "x"}));
    EXPECT_EQ(NamesOf("\xEF\n\xFF"
                      "x\n",
                      '\n'),
              (Names{"\xEF",
                     "\xFF"
                     "x"}));
    EXPECT_EQ(NamesOf("\xFF"
                      "x\n",
                      '\n'),
              (Names{"\xFF"
                     "x"}));
    EXPECT_EQ(NamesOf("\xEF", '\n'), (Names{"\xEF"}));
    EXPECT_EQ(NamesOf("\xFF", '\n'), (Names{"\xFF"}));
    EXPECT_EQ(NamesOf("a", '\n'), (Names{"a"}));
}

// The bytes of `text` (ASCII, or \u escapes below U+0100 and surrogates
// given as pairs of units) in UTF-16 of either order.
std::string Utf16(const std::u16string& text, bool littleEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

struct ListRead {
    std::vector<std::string> names;
    std::string failure;  // empty when the list was read to its end
};

ListRead ReadList(const std::string& bytes, char delimiter) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    NameList list(stream, true, delimiter, "test");
    ListRead read;
    std::string name;
    bool cut = false;
    while (list.Next(name, cut)) {
        read.names.push_back(name);
    }
    list.Failed(read.failure);
    return read;
}

const std::string kLeMark = "\xFF\xFE";
const std::string kBeMark = "\xFE\xFF";

// A list saved as UTF-16, with its byte-order mark or, as a list of lines,
// without it, is read as the names it holds, in UTF-8.
TEST(NameListTest, AUtf16ListIsReadWithItsMarkOrByItsNulBytes) {
    const std::u16string lines = u"samples/clean.exe\r\nsub/b.exe\n\nc.exe";
    const Names names{"samples/clean.exe", "sub/b.exe", "c.exe"};
    EXPECT_EQ(NamesOf(kLeMark + Utf16(lines, true), '\n'), names);
    EXPECT_EQ(NamesOf(kBeMark + Utf16(lines, false), '\n'), names);
    EXPECT_EQ(NamesOf(Utf16(lines, true), '\n'), names) << "little-endian, no mark";
    EXPECT_EQ(NamesOf(Utf16(lines, false), '\n'), names) << "big-endian, no mark";
    EXPECT_EQ(NamesOf(Utf16(u"one.exe", true), '\n'), Names{"one.exe"}) << "no line break";
    // A first line longer than the part looked at.
    const std::string longName(400, 'n');
    EXPECT_EQ(NamesOf(Utf16(std::u16string(400, u'n') + u"\nx", true), '\n'),
              (Names{longName, "x"}));
    // Beyond ASCII: two, three and four bytes of UTF-8 (a surrogate pair).
    EXPECT_EQ(NamesOf(kLeMark + Utf16(u"caf\u00e9\n\u4e2d.exe\n\xD83D\xDE00.exe", true), '\n'),
              (Names{"caf\xC3\xA9", "\xE4\xB8\xAD.exe", "\xF0\x9F\x98\x80.exe"}));
    // NUL-separated, with the mark: U+0000 ends each name.
    EXPECT_EQ(NamesOf(kLeMark + Utf16(std::u16string(u"a\nb\0c\0", 6), true), '\0'),
              (Names{"a\nb", "c"}));
    EXPECT_EQ(NamesOf(kLeMark, '\n'), Names{});
}

// What cannot be names is refused, with words that say how to mend it,
// rather than read as names that name nothing; the names before a break in
// the text are kept.
TEST(NameListTest, ListsThatCannotBeNamesAreRefusedClearly) {
    const std::string convert = "save it as UTF-8, or convert it: iconv -f UTF-16 -t UTF-8";
    const std::string nul =
        "the list holds NUL bytes, which no name does (names separated by NUL bytes need "
        "--null; for UTF-16 text, " +
        convert + ")";
    struct Case {
        std::string bytes;
        Names names;
        std::string failure;
    };
    const Case cases[] = {
        {std::string("a.exe\0bb.exe\0\n", 14), {}, nul},
        // NUL bytes all in one place of their pairs, yet too few for UTF-16.
        {std::string("samples/bound.exe\0samples/clean.exe\0", 36), {}, nul},
        {kLeMark + std::string("a\0b", 3),
         {},
         "the list is UTF-16 text that ends in the middle of a character at byte 4; " + convert},
        {kLeMark + Utf16(u"a\n\xDC00", true),
         {"a"},
         "the list is UTF-16 text with a lone low surrogate at byte 6; " + convert},
        {kLeMark + Utf16(u"\xD800x\n", true),
         {},
         "the list is UTF-16 text with a lone high surrogate at byte 2; " + convert},
        {kBeMark + Utf16(u"ab\n\xD800", false),
         {"ab"},
         "the list is UTF-16 text with a lone high surrogate at byte 8; " + convert},
    };
    for (const Case& each : cases) {
        const ListRead read = ReadList(each.bytes, '\n');
        EXPECT_EQ(read.names, each.names) << each.failure;
        EXPECT_EQ(read.failure, each.failure);
    }
}

TEST(NameListTest, NulSeparatedNamesKeepEveryOtherByte) {
    EXPECT_EQ(NamesOf(std::string("a\nb\0c\r\n\0\0d", 10), '\0'), (Names{"a\nb", "c\r\n", "d"}));
    EXPECT_EQ(NamesOf(std::string("\xff\0", 2), '\0'), (Names{"\xff"}));
    // A CR at the end of a name is its own there: only a line drops it.
    EXPECT_EQ(NamesOf(std::string("e\r\0f\r", 5), '\0'), (Names{"e\r", "f\r"}));
}

// A name no system takes is not kept whole, whatever its length: the list
// costs no more memory than its longest possible name.
TEST(NameListTest, ANameTooLongForAnySystemIsCutAndSaidToBe) {
    std::FILE* stream = std::tmpfile();
    const std::string huge(NameList::kLongestName * 3, 'a');
    std::fputs((huge + "\nshort\n").c_str(), stream);
    std::rewind(stream);
    NameList list(stream, true, '\n', "test");
    std::string name;
    bool cut = false;
    ASSERT_TRUE(list.Next(name, cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(name.size(), NameList::kLongestName);
    ASSERT_TRUE(list.Next(name, cut));
    EXPECT_FALSE(cut);
    EXPECT_EQ(name, "short");
}

}  // namespace
}  // namespace vorn::scan
