// The iconlist.dat format: the scheme line, entries, and lists of other
// schemes refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_list.h"

namespace vorn::test {
namespace {

using icon::IconList;

// Entries by their three words.
struct Entry {
    // One bit for each coefficient. A bit may be set here only where `strong` has it too: signs 2
    // with strong 1 makes the line a rejected one.
    uint64_t signs;
    // Bit 63 must stay clear; 0x7FFFFFFFFFFFFFFF is the largest value the cases accept.
    uint64_t strong;
    uint64_t colour;
    // The rest of the line after the digits, with blanks trimmed at both ends and kept inside. A
    // line without a label is no entry.
    std::string label;
};

// One text given to IconList::Parse and everything the parsed list must then report.
struct ListCase {
    const char* name;
    std::string text;
    // 0 when the text holds nothing but blanks and comments, so no scheme was ever decided. 1 when
    // the first other line states no usable scheme, be it an entry, a word, a zero or too many
    // digits.
    uint32_t scheme;
    // True for a scheme other than 2. An empty list is not refused, although its scheme is 0.
    bool refused;
    std::vector<Entry> entries;
    // Counts the lines skipped in an accepted list. Comments, blank lines and a repeated scheme 2
    // line don't count, and a refused list reports 0 because its lines are not read.
    size_t rejected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase. The suite has no name generator, so this is where a case's name shows up in the
// output.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class IconListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(IconListTest, Parses) {
    const ListCase& c = GetParam();
    const IconList list = IconList::Parse(c.text);
    EXPECT_EQ(list.Scheme(), c.scheme);
    EXPECT_EQ(list.Refused(), c.refused);
    // Must be an ASSERT: the loop indexes the parsed entries by the expected count and would run
    // past the end of a shorter list.
    ASSERT_EQ(list.Entries().size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const icon::Fingerprint& print = list.Entries()[i].fingerprint;
        EXPECT_EQ(print.signs, c.entries[i].signs) << i;
        EXPECT_EQ(print.strong, c.entries[i].strong) << i;
        EXPECT_EQ(print.colour, c.entries[i].colour) << i;
        EXPECT_EQ(list.Entries()[i].label, c.entries[i].label) << i;
    }
    EXPECT_EQ(list.RejectedLines(), c.rejected);
}

// 48 digits: signs, strong, colour.
const std::string kOne =
    "0000000000000001"
    "0000000000000003"
    "8080808080808080";
// Exercises the limits of the digits: upper and lower case mixed, and each strong bit set that may
// be. The signs 0xF0 lie within those strong bits.
const std::string kTwo =
    "00000000000000F0"
    "7FFFFFFFFFFFFFFF"
    "0123456789abcdef";

// BadLinesAreSkipped reaches 7 like this: 47 digits, 49 digits, no label, a "g" among the digits,
// a sign at bit 1 where strong has only bit 0, strong bit 63, and a scheme 3 line after scheme 2
// was accepted. That late line neither refuses the list nor changes its scheme, so the good entry
// after it is still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconListTest,
    ::testing::Values(
        ListCase{"Empty", "", 0, false, {}, 0},
        ListCase{"CommentsAndBlankLines", "# one\n\n   \n\t# two\n", 0, false, {}, 0},
        ListCase{"SchemeOnly", "fingerprint-scheme 2\n", 2, false, {}, 0},
        ListCase{"OneEntry",
                 "# a list\nfingerprint-scheme 2\n" + kOne + " doc\n",
                 2,
                 false,
                 {{1, 3, 0x8080808080808080ull, "doc"}},
                 0},
        ListCase{"CrLfUpperCaseTabAndLastLineWithoutNewline",
                 "fingerprint-scheme\t2\r\n" + kOne + "\tWord file\r\n" + kTwo + " b",
                 2,
                 false,
                 {{1, 3, 0x8080808080808080ull, "Word file"},
                  {0xF0, 0x7FFFFFFFFFFFFFFFull, 0x0123456789abcdefull, "b"}},
                 0},
        ListCase{"LabelKeepsInnerSpaces",
                 "  fingerprint-scheme 2  \n  " + kOne + "   a  b  c  \n",
                 2,
                 false,
                 {{1, 3, 0x8080808080808080ull, "a  b  c"}},
                 0},
        // Lists printed one after the other repeat the scheme line.
        ListCase{"SchemeLineAgain",
                 "fingerprint-scheme 2\n" + kOne + " a\nfingerprint-scheme 2\n" + kTwo + " b\n",
                 2,
                 false,
                 {{1, 3, 0x8080808080808080ull, "a"},
                  {0xF0, 0x7FFFFFFFFFFFFFFFull, 0x0123456789abcdefull, "b"}},
                 0},
        ListCase{"BadLinesAreSkipped",
                 "fingerprint-scheme 2\n" + kOne.substr(1) + " short\n" + kOne + "0 long\n" + kOne +
                     "\n"                                   // no label
                     + "g" + kOne.substr(1) + " not hex\n"  // not hexadecimal
                     + "0000000000000002"
                       "0000000000000001" +
                     kOne.substr(32) + " sign of a weak coefficient\n" + "0000000000000000" +
                     "8000000000000000" + kOne.substr(32) + " bit 63\n" + "fingerprint-scheme 3\n" +
                     kOne + " doc\n",
                 2,
                 false,
                 {{1, 3, 0x8080808080808080ull, "doc"}},
                 7},
        // Lists of another scheme: refused whole, nothing after the first
        // line is read.
        ListCase{"NoSchemeLineIsSchemeOne",
                 "# an old list\nefcd893534369492 document page\n" + kOne + " doc\n",
                 1,
                 true,
                 {},
                 0},
        ListCase{"SchemeThree", "fingerprint-scheme 3\n" + kOne + " doc\n", 3, true, {}, 0},
        ListCase{
            "SchemeZeroStatesNone", "fingerprint-scheme 0\n" + kOne + " doc\n", 1, true, {}, 0},
        ListCase{"SchemeNotANumber", "fingerprint-scheme two\n" + kOne + " doc\n", 1, true, {}, 0},
        ListCase{"SchemeTooLong", "fingerprint-scheme 0000000002\n", 1, true, {}, 0},
        ListCase{"SchemeWordAlone", "fingerprint-scheme\n", 1, true, {}, 0}));

TEST(IconListLineTest, FormattedLinesParseBack) {
    // The mask is the value of `strong`, which keeps the signs a subset of it whatever digits are
    // put here; otherwise Parse would reject the line.
    const icon::Fingerprint print{0x00f0e1d2c3b4a596ull & 0x0FFFFFFFFFFFFFFFull,
                                  0x0FFFFFFFFFFFFFFFull, 0x8182838485868788ull};
    const std::string text =
        icon::FormatIconListHeader() + icon::FormatIconListLine(print, "folder icon");
    // Pins the written form: three words of 16 lower-case digits with their leading zeros, one
    // space, the label, a newline.
    EXPECT_EQ(text,
              "fingerprint-scheme 2\n"
              "00f0e1d2c3b4a5960fffffffffffffff8182838485868788 folder icon\n");
    const IconList list = IconList::Parse(text);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].fingerprint, print);
    EXPECT_EQ(list.Entries()[0].label, "folder icon");
}

// An image's cells against an entry of the image's own shape whose colour
// lies `offset` away in one quadrant's Cb: within kColourMatchDistance it
// matches, at the bound too, as with the image's fingerprint.
struct ColourBoundCase {
    const char* name;
    // Steps of the Cb byte, and also the exact ColourDistance the test expects. Up to 128 it
    // cannot leave the byte, given the direction the test moves in.
    int offset;
    bool matches;
};

void PrintTo(const ColourBoundCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourBoundTest : public ::testing::TestWithParam<ColourBoundCase> {};

TEST_P(ColourBoundTest, CellsMatchUpToTheBound) {
    const ColourBoundCase& c = GetParam();
    const icon::Cells cells = icon::CellsOf(icon::Draw(icon::Drawing::kDocument, 32));
    // Carries the image's shape; its colour is filled in below, once it has been shifted.
    icon::Fingerprint listed = icon::ShapeOf(cells);
    const uint64_t colour = icon::ColourOf(cells);
    // Away from whichever end of the byte is farther.
    const int cb = static_cast<int>(colour & 0xFF);
    // With an offset of 12, a Cb of 100 becomes 112 and a Cb of 200 becomes 188. Going the other
    // way could pass 0 or 255.
    const int moved = cb < 128 ? cb + c.offset : cb - c.offset;
    // Replaces the lowest byte alone. A value outside 0 to 255 would spill into the other bytes of
    // the colour and spoil the distance.
    listed.colour = (colour & ~uint64_t{0xFF}) | static_cast<uint64_t>(moved);
    icon::Probe probe = icon::ProbeOf(cells);
    // Both distances are settled before any match is asked for, so a wrong answer below can only
    // come from the bound and not from how the entry was built.
    ASSERT_EQ(icon::ShapeDistance(listed, probe), 0);
    ASSERT_EQ(icon::ColourDistance(listed, probe.print), c.offset);

    // Where the shape is too far for a recoloured match, the colour as it is
    // decides alone.
    EXPECT_EQ(icon::MatchesInShape(listed, probe, icon::kRecolouredShapeDistance + 1), c.matches);
    if (!c.matches) {
        // The same shape may still match as the page recoloured.
        return;
    }
    // The entry goes through its text form, so the list holds what a file would give it.
    const IconList list =
        IconList::Parse(icon::FormatIconListHeader() + icon::FormatIconListLine(listed, "page"));
    // FirstMatch takes the cells and Matches, further down, the probe made from them; both ways in
    // must accept the entry.
    const std::optional<icon::IconMatch> match = list.FirstMatch(cells);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->entry, 0u);
    // The distance told is that of the shape: 0 here, although the colour lies `offset` away.
    EXPECT_EQ(match->distance, 0);
    EXPECT_TRUE(list.Matches(probe));
}

// The two cases at the bound are taken from the constant and follow it when it changes. The 12 is
// fixed and has to stay within it. The names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ColourBoundTest,
    ::testing::Values(ColourBoundCase{"Near", 12, true},
                      ColourBoundCase{"AtTheBound", icon::kColourMatchDistance, true},
                      ColourBoundCase{"PastTheBound", icon::kColourMatchDistance + 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same entry line stands under three beginnings, and the probe is that very fingerprint. The
// first expectation shows that the line does match, so the two that fail to match do so because of
// the scheme alone.
TEST(IconListLineTest, RefusedListMatchesNothing) {
    const icon::Fingerprint print{1, 3, 0x8080808080808080ull};
    const std::string line = icon::FormatIconListLine(print, "doc");
    const icon::Probe probe{print};
    EXPECT_TRUE(IconList::Parse(icon::FormatIconListHeader() + line).Matches(probe));
    EXPECT_FALSE(IconList::Parse("fingerprint-scheme 3\n" + line).Matches(probe));
    // With no header the entry is itself the first line, which makes the list one of scheme 1.
    EXPECT_FALSE(IconList::Parse(line).Matches(probe));
}

}  // namespace
}  // namespace vorn::test
