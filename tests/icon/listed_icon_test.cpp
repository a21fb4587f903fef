// Which listed icon a file shows: FindListedIcon gives the first match in
// the check's own order, the one ShowsListedIcon answers by, worked out here
// again from the plain fingerprints of each image.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "icon_check.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_image.h"
#include "icon_list.h"
#include "icon_samples.h"
#include "icon_transforms.h"
#include "main_icon.h"
#include "resource_section.h"

namespace vorn::test {
namespace {

using icon::Drawing;

// The images in the walk's order, each with its own fingerprint and then
// that without its plate, and for each the list's entries in order.
std::optional<icon::IconMatch> FirstMatchByPrints(const icon::IconList& list,
                                                  const std::string& file) {
    for (const checks::ByteView& bytes : icon::MainIconImages(View(file))) {
        const std::optional<icon::Image> image = icon::DecodeIconImage(bytes);
        if (!image) {
            continue;
        }
        for (const icon::Fingerprint& print : icon::ProbeFingerprints(*image)) {
            for (size_t i = 0; i < list.Entries().size(); ++i) {
                if (icon::Matches(list.Entries()[i].fingerprint, print)) {
                    return icon::IconMatch{
                        i, icon::ShapeDistance(list.Entries()[i].fingerprint, print)};
                }
            }
        }
    }
    return std::nullopt;
}

std::string TwoLanguages(Drawing english, Drawing russian) {
    icon::ResourceSection resources;
    icon::AddIcon(resources, IconOf(english), 1, 1, 0x409);
    icon::AddIcon(resources, IconOf(russian), 1, 11, 0x419);
    return icon::ImageWithResources(resources).Build();
}

struct ListedCase {
    const char* name;
    std::function<std::string()> file;
    std::function<icon::IconList()> list;
    bool found;
};

void PrintTo(const ListedCase& c, std::ostream* os) {
    *os << c.name;
}

class FindListedIconTest : public ::testing::TestWithParam<ListedCase> {};

TEST_P(FindListedIconTest, IsTheFirstMatchAndAgreesWithTheAnswer) {
    const ListedCase& c = GetParam();
    const std::string file = c.file();
    const icon::IconList list = c.list();
    const std::optional<icon::IconMatch> match = icon::FindListedIcon(list, View(file));
    EXPECT_EQ(icon::ShowsListedIcon(list, View(file)), c.found);
    ASSERT_EQ(match.has_value(), c.found);
    if (!match) {
        return;
    }
    const std::optional<icon::IconMatch> expected = FirstMatchByPrints(list, file);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(match->entry, expected->entry);
    EXPECT_EQ(match->distance, expected->distance);
    EXPECT_LE(match->distance, icon::kShapeMatchDistance);
}

icon::IconList Shipped() {
    return icon::IconList::Parse(icon::IconListText());
}

// The decoys in both orders: which entry comes first is the list's to say.
icon::IconList Decoys() {
    return ListOf({Drawing::kDocument, Drawing::kFolder, Drawing::kRedPage, Drawing::kBluePage});
}
icon::IconList DecoysReversed() {
    return ListOf({Drawing::kBluePage, Drawing::kRedPage, Drawing::kFolder, Drawing::kDocument});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindListedIconTest,
    ::testing::Values(
        ListedCase{"DocumentSample", icon::DocumentIconExecutable, Shipped, true},
        ListedCase{"ApplicationSample", icon::ApplicationIconExecutable, Shipped, false},
        ListedCase{"ApplicationListed", icon::ApplicationIconExecutable,
                   [] { return ListOf({Drawing::kApplication}); }, true},
        ListedCase{"FolderAmongDecoys", [] { return Executable(IconOf(Drawing::kFolder)); }, Decoys,
                   true},
        ListedCase{"RedPageAmongDecoysReversed",
                   [] { return Executable(IconOf(Drawing::kRedPage)); }, DecoysReversed, true},
        ListedCase{"ZoomedDocument",
                   [] {
                       return Executable(
                           {Bitmap(icon::Draw(Drawing::kDocument, 32, icon::Zoomed(32, 90)))});
                   },
                   Decoys, true},
        // Matched only without its plate.
        ListedCase{"DocumentOnADarkPlate",
                   [] {
                       return Executable({Bitmap(icon::OnPlate(
                           icon::Draw(Drawing::kDocument, 48, icon::Zoomed(48, 75)), 36, 40, 48))});
                   },
                   Decoys, true},
        ListedCase{"DecoyInTheSecondLanguage",
                   [] { return TwoLanguages(Drawing::kApplication, Drawing::kFolder); }, Decoys,
                   true},
        ListedCase{"NeitherLanguageADecoy",
                   [] { return TwoLanguages(Drawing::kApplication, Drawing::kApplication); },
                   Decoys, false},
        ListedCase{"EmptyList", icon::DocumentIconExecutable, [] { return icon::IconList(); },
                   false},
        ListedCase{"RefusedList", icon::DocumentIconExecutable,
                   [] { return icon::IconList::Parse("fingerprint-scheme 3\n"); }, false},
        // An .ico file is no executable: the check finds no main icon in it.
        ListedCase{"IcoFile", icon::DocumentIco, Shipped, false},
        ListedCase{"Text", [] { return std::string("Nothing but text.\n"); }, Shipped, false},
        ListedCase{"Empty", [] { return std::string(); }, Shipped, false}));

// Images are tried smallest first, each against the whole list: the
// smallest image that matches gives the entry, though a larger image matches
// an entry that comes first in the list.
TEST(FindListedIconOrderTest, TheSmallestImageThatMatchesGivesTheEntry) {
    // The folder at 16 and the document at 32: the folder's 16-pixel entry.
    const std::string file = Executable({Bitmap(icon::Draw(Drawing::kSmallFolder, 16)),
                                         Bitmap(icon::Draw(Drawing::kDocument, 32))});
    const icon::IconList list = ListOf({Drawing::kDocument, Drawing::kFolder});
    const std::optional<icon::IconMatch> match = icon::FindListedIcon(list, View(file));
    ASSERT_TRUE(match.has_value());
    // Four entries a drawing, the 16-pixel one first.
    EXPECT_EQ(match->entry, 4u);
    EXPECT_EQ(match->distance, 0);
}

}  // namespace
}  // namespace vorn::test
