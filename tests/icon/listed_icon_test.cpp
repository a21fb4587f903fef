// Which listed icon a file shows: FindListedIcon gives the first match in
// the check's own order, the one ShowsListedIcon answers by, worked out here
// again from the plain fingerprints of each image; the icon is flagged when
// images of two sizes match, or every size of an icon of one size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// The images in the walk's order, every one of them, each with its own
// fingerprint, its relit probes (but for a bitmap of at most 16 colours,
// whose colour is compared coarsely), those of its cut-off squares and that
// without its plate, and for each the list's entries in order; the first
// match, when images of two sides match or every side does.
std::optional<icon::IconMatch> FirstMatchByPrints(const icon::IconList& list,
                                                  const std::string& file) {
    std::optional<icon::IconMatch> first;
    std::vector<uint32_t> sides, matched;
    for (const checks::ByteView& bytes : icon::MainIconImages(View(file))) {
        const std::optional<icon::Image> image = icon::DecodeIconImage(bytes);
        if (!image) {
            continue;
        }
        const uint32_t side = std::max(image->width, image->height);
        sides.push_back(side);
        const uint16_t bits = icon::PeekIconImage(bytes)->bitCount;
        const int bound =
            bits != 0 && bits <= 4 ? icon::kCoarseColourMatchDistance : icon::kColourMatchDistance;
        const std::vector<icon::Probe> probes = icon::ProbesOf(*image);
        std::vector<std::pair<icon::Probe, bool>> inOrder = {{probes[0], false}};
        const icon::RelitProbes relit = icon::RelitProbesOf(icon::CellsOf(*image));
        for (size_t p = 0; p < relit.count && bound == icon::kColourMatchDistance; ++p) {
            inOrder.push_back({relit.probes[p], true});
        }
        for (size_t p = 1; p < probes.size(); ++p) {
            inOrder.push_back({probes[p], false});
        }
        std::optional<icon::IconMatch> own;
        for (const auto& [print, isRelit] : inOrder) {
            for (size_t i = 0; i < list.Entries().size() && !own; ++i) {
                const icon::Fingerprint& listed = list.Entries()[i].fingerprint;
                const int shape = icon::ShapeDistance(listed, print);
                if (isRelit ? icon::MatchesRelit(listed, print, shape)
                            : icon::MatchesInShape(listed, print, shape, bound)) {
                    own = icon::IconMatch{i, shape};
                }
            }
        }
        if (own) {
            matched.push_back(side);
            first = first ? first : own;
        }
    }
    const auto distinct = [](std::vector<uint32_t> values) {
        std::sort(values.begin(), values.end());
        return static_cast<size_t>(std::unique(values.begin(), values.end()) - values.begin());
    };
    if (first && (distinct(matched) >= 2 || distinct(matched) == distinct(sides))) {
        return first;
    }
    return std::nullopt;
}

std::string TwoLanguages(Drawing english, Drawing russian) {
    icon::ResourceSection resources;
    icon::AddIcon(resources, IconOf(english), 1, 1, 0x409);
    icon::AddIcon(resources, IconOf(russian), 1, 11, 0x419);
    return icon::ImageWithResources(resources).Build();
}

// Is `image` as a bitmap of `bits` a pixel quantized: to the 16 standard
// colours at 4 bits, to the 216-colour cube at 8 bits, as it is at 32?
icon::Image Quantized(const icon::Image& image, uint16_t bits) {
    return bits == 4   ? icon::InSixteenColours(image)
           : bits == 8 ? icon::Posterized(image, 6)
                       : image;
}

// A classic icon: 16, 32 and 48 pixels at 4, 8 and 32 bits, `draw(size,
// bits)` each.
std::string Classic(const std::function<icon::Image(uint32_t, uint16_t)>& draw) {
    std::vector<icon::IconImageBytes> images;
    for (uint32_t size : {16u, 32u, 48u}) {
        for (uint16_t bits : {4, 8, 32}) {
            images.push_back(Bitmap(Quantized(draw(size, bits), bits), bits));
        }
    }
    return Executable(images);
}

// The classic icon of an application whose palette images at 32 and 48
// pixels of `bits` bits show the document instead.
std::string DocumentInPaletteImages(uint16_t decoyBits) {
    return Classic([decoyBits](uint32_t size, uint16_t bits) {
        const bool decoy = bits == decoyBits && size >= 32;
        return icon::Draw(decoy ? Drawing::kDocument : Drawing::kApplication, size);
    });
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
    const std::optional<icon::IconMatch> expected = FirstMatchByPrints(list, file);
    if (!match) {
        EXPECT_FALSE(expected.has_value());
        return;
    }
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
        // Matched only with the part cut off at its canvas's edge guessed.
        ListedCase{"SmallDocumentCutOffAtItsEdge",
                   [] {
                       return Executable(
                           {Bitmap(icon::Shifted(icon::Draw(Drawing::kSmallDocument, 16), 2, -2))});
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
        // A decoy shows at every size its icon holds; a drawing that comes
        // near a listed one at one size of several is not taken for it.
        ListedCase{"DecoyAtOneOfThreeSizes",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kSmallDocument, 16)),
                                          Bitmap(icon::Draw(Drawing::kApplication, 32)),
                                          Bitmap(icon::Draw(Drawing::kApplication, 48))});
                   },
                   Decoys, false},
        ListedCase{"DecoyAtTwoOfThreeSizes",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kApplication, 16)),
                                          Bitmap(icon::Draw(Drawing::kDocument, 32)),
                                          Bitmap(icon::Draw(Drawing::kDocument, 48))});
                   },
                   Decoys, true},
        // The check stops when the images left cannot get the icon flagged
        // (the largest are spared); the answer is that of every image.
        ListedCase{"DecoyAtTheLargestOfThreeSizes",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kApplication, 16)),
                                          Bitmap(icon::Draw(Drawing::kApplication, 32)),
                                          Bitmap(icon::Draw(Drawing::kDocument, 48))});
                   },
                   Decoys, false},
        ListedCase{"DecoyAtTheSmallestAndTheLargestOfThreeSizes",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kDocument, 16)),
                                          Bitmap(icon::Draw(Drawing::kApplication, 32)),
                                          Bitmap(icon::Draw(Drawing::kDocument, 48))});
                   },
                   Decoys, true},
        ListedCase{"DecoyInTheSecondImageOfTheSmallestSize",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kApplication, 16)),
                                          Bitmap(icon::Draw(Drawing::kDocument, 16), 8),
                                          Bitmap(icon::Draw(Drawing::kDocument, 32))});
                   },
                   Decoys, true},
        ListedCase{"DecoyInTheSecondImageOfTheOneSize",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kApplication, 32)),
                                          Bitmap(icon::Draw(Drawing::kDocument, 32), 8)});
                   },
                   Decoys, true},
        // Two depths of one size are one size: the icon has no other.
        ListedCase{"DecoyAtOneDepthOfTheOneSize",
                   [] {
                       return Executable({Bitmap(icon::Draw(Drawing::kApplication, 32), 8),
                                          Bitmap(icon::Draw(Drawing::kDocument, 32))});
                   },
                   Decoys, true},
        // A palette image that is the true-colour image of its size
        // quantized is answered for by it; one that shows another picture
        // is fingerprinted, so a decoy in the palette images alone is found.
        ListedCase{"ClassicIconOfTheDocument",
                   [] {
                       return Classic([](uint32_t size, uint16_t) {
                           return icon::Draw(Drawing::kDocument, size);
                       });
                   },
                   Decoys, true},
        ListedCase{"ClassicIconOfAnApplication",
                   [] {
                       return Classic([](uint32_t size, uint16_t) {
                           return icon::Draw(Drawing::kApplication, size);
                       });
                   },
                   Decoys, false},
        ListedCase{"DocumentInTheFourBitImagesAlone", [] { return DocumentInPaletteImages(4); },
                   Decoys, true},
        ListedCase{"DocumentInTheEightBitImagesAlone", [] { return DocumentInPaletteImages(8); },
                   Decoys, true},
        ListedCase{"EmptyList", icon::DocumentIconExecutable, [] { return icon::IconList(); },
                   false},
        ListedCase{"RefusedList", icon::DocumentIconExecutable,
                   [] { return icon::IconList::Parse("fingerprint-scheme 3\n"); }, false},
        // An .ico file is no executable: the check finds no main icon in it.
        ListedCase{"IcoFile", icon::DocumentIco, Shipped, false},
        ListedCase{"Text", [] { return std::string("Nothing but text.\n"); }, Shipped, false},
        ListedCase{"Empty", [] { return std::string(); }, Shipped, false}));

// Generated program icons as classic icons, their palette images quantized
// from the true-colour ones: the answer is the one of fingerprinting every
// image, flagged or not, against the shipped list and the drawn decoys.
TEST(ClassicIconTest, GeneratedProgramsAnswerAsEveryImageFingerprinted) {
    for (const icon::IconList& list : {Shipped(), Decoys()}) {
        for (uint32_t seed = 0; seed < 24; ++seed) {
            const std::string file = Classic([seed](uint32_t size, uint16_t) {
                return icon::DrawGeneratedApplicationIcon(seed, size);
            });
            const std::optional<icon::IconMatch> match = icon::FindListedIcon(list, View(file));
            const std::optional<icon::IconMatch> expected = FirstMatchByPrints(list, file);
            ASSERT_EQ(match.has_value(), expected.has_value()) << "seed " << seed;
            if (match) {
                EXPECT_EQ(match->entry, expected->entry) << "seed " << seed;
                EXPECT_EQ(match->distance, expected->distance) << "seed " << seed;
            }
        }
    }
}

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

// Four blocks of colour with a dark bar across them and a transparent band
// of 4 pixels around them (so the drawing is not cut off at the canvas's
// edge, EdgeCutSquares); `shift` turns the top left block's colour
// towards red and away from green, keeping its luma: another colour in one
// quadrant, the same shape.
icon::Image FourBlocks(int32_t shift) {
    const int32_t kColours[4][3] = {
        {128, 128, 128}, {100, 150, 200}, {200, 150, 100}, {150, 100, 150}};
    icon::Image image;
    image.width = image.height = 36;
    image.rgba.assign(36 * 36 * 4, 0);
    for (uint32_t y = 4; y < 32; ++y) {
        for (uint32_t x = 4; x < 32; ++x) {
            const size_t block = (y < 18 ? 0 : 2) + (x < 18 ? 0 : 1);
            int32_t rgb[3] = {kColours[block][0], kColours[block][1], kColours[block][2]};
            if (block == 0) {
                rgb[0] += 2 * shift;
                rgb[1] -= shift;
            }
            if (y >= 20 && y < 24) {
                rgb[0] = rgb[1] = rgb[2] = 30;
            }
            uint8_t* pixel = &image.rgba[(size_t{y} * 36 + x) * 4];
            for (size_t c = 0; c < 3; ++c) {
                pixel[c] = static_cast<uint8_t>(rgb[c]);
            }
            pixel[3] = 255;
        }
    }
    return image;
}

// A bitmap of at most 16 colours cannot hold the listed colours: its colour
// is compared as coarsely as its palette allows, up to
// kCoarseColourMatchDistance. The same pixels in a 32-bit bitmap are
// compared as any other.
struct CoarseCase {
    const char* name;
    int32_t shift;
    int colour;                    // the colour distance that shift makes
    bool fourBits, thirtyTwoBits;  // matched when stored so
};

void PrintTo(const CoarseCase& c, std::ostream* os) {
    *os << c.name;
}

class CoarseColourTest : public ::testing::TestWithParam<CoarseCase> {};

TEST_P(CoarseColourTest, OnlyAFourBitBitmapIsComparedCoarsely) {
    const CoarseCase& c = GetParam();
    const icon::Fingerprint listed = icon::FingerprintOf(FourBlocks(0));
    const icon::IconList list = icon::IconList::Parse(icon::FormatIconListHeader() +
                                                      icon::FormatIconListLine(listed, "blocks"));
    const icon::Image image = FourBlocks(c.shift);
    const std::optional<icon::Fingerprint> probe = FingerprintOfImageBytes(Bitmap(image, 4).bytes);
    ASSERT_TRUE(probe.has_value());
    // Five colours: the 4-bit bitmap holds them as they are; the colour
    // moved, the shape did not.
    EXPECT_EQ(*probe, icon::FingerprintOf(image));
    EXPECT_LE(icon::ShapeDistance(listed, *probe), 1);
    ASSERT_EQ(icon::ColourDistance(listed, *probe), c.colour);
    ASSERT_EQ(icon::RecolourDistance(listed, *probe), c.colour);
    EXPECT_EQ(icon::ShowsListedIcon(list, View(Executable({Bitmap(image, 4)}))), c.fourBits);
    EXPECT_EQ(icon::ShowsListedIcon(list, View(Executable({Bitmap(image, 32)}))), c.thirtyTwoBits);
    EXPECT_EQ(icon::ShowsListedIcon(list, View(Executable({Bitmap(image, 8)}))), c.thirtyTwoBits);
}

INSTANTIATE_TEST_SUITE_P(Shifts, CoarseColourTest,
                         ::testing::Values(CoarseCase{"Near", 22, 29, true, true},
                                           CoarseCase{"PastTheFineBound", 24, 32, true, false},
                                           CoarseCase{"AtTheCoarseBound", 30, 40, true, false},
                                           CoarseCase{"PastTheCoarseBound", 32, 42, false, false}));

}  // namespace
}  // namespace vorn::test
