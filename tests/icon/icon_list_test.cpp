// The iconlist.dat format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icon_list.h"

namespace vorn::test {
namespace {

using icon::IconList;

struct ListCase {
    const char* name;
    std::string text;
    std::vector<icon::IconListEntry> entries;
    size_t rejected;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class IconListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(IconListTest, Parses) {
    const ListCase& c = GetParam();
    const IconList list = IconList::Parse(c.text);
    ASSERT_EQ(list.Entries().size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(list.Entries()[i].fingerprint, c.entries[i].fingerprint) << i;
        EXPECT_EQ(list.Entries()[i].label, c.entries[i].label) << i;
    }
    EXPECT_EQ(list.RejectedLines(), c.rejected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconListTest,
    ::testing::Values(
        ListCase{"Empty", "", {}, 0},
        ListCase{"CommentsAndBlankLines", "# one\n\n   \n\t# two\n", {}, 0},
        ListCase{"OneEntry", "0123456789abcdef doc\n", {{0x0123456789abcdefull, "doc"}}, 0},
        ListCase{"LastLineWithoutNewline",
                 "0000000000000001 a\nffffffffffffffff b",
                 {{1, "a"}, {~0ull, "b"}},
                 0},
        ListCase{"CrLfUpperCaseAndTab",
                 "ABCDEF0123456789\tWord file\r\n",
                 {{0xabcdef0123456789ull, "Word file"}},
                 0},
        ListCase{
            "LabelKeepsInnerSpaces", "  00000000000000ff   a  b  c  \n", {{0xff, "a  b  c"}}, 0},
        ListCase{"BadLinesAreSkipped",
                 "0123456789abcde doc\n"    // 15 digits
                 "0123456789abcdef0 doc\n"  // 17 digits
                 "0123456789abcdef\n"       // no label
                 "0123456789abcdeg doc\n"   // not hexadecimal
                 "0x23456789abcdef doc\n"   // prefix
                 "0123456789abcdef doc\n",
                 {{0x0123456789abcdefull, "doc"}},
                 5}));

TEST(IconListLineTest, FormattedLineParsesBack) {
    const std::string line = icon::FormatIconListLine(0x00f0e1d2c3b4a596ull, "folder icon");
    EXPECT_EQ(line, "00f0e1d2c3b4a596 folder icon\n");
    const IconList list = IconList::Parse(line);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].fingerprint, 0x00f0e1d2c3b4a596ull);
    EXPECT_EQ(list.Entries()[0].label, "folder icon");
}

}  // namespace
}  // namespace vorn::test
