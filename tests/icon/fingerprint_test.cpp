// The fingerprint: near for one drawing at any size, far between drawings,
// coefficients near zero weak, colour keeping pages of one shape apart, and
// the shipped list in step with the drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_list.h"
#include "icon_prints.h"
#include "icon_samples.h"
#include "icon_transforms.h"
#include "test_env.h"

namespace vorn::test {
namespace {

using icon::Drawing;
using icon::FingerprintOf;

const Drawing kDrawings[] = {Drawing::kDocument, Drawing::kFolder, Drawing::kApplication,
                             Drawing::kRedPage, Drawing::kBluePage};

TEST(FingerprintTest, OneDrawingAtAnySizeMatchesItself) {
    for (Drawing drawing : kDrawings) {
        const icon::Fingerprint reference = FingerprintOf(icon::Draw(drawing, 48));
        for (uint32_t size : {16u, 20u, 24u, 32u, 40u, 64u, 96u, 128u, 256u}) {
            const icon::Probe probe = icon::ProbeOf(icon::Draw(drawing, size));
            EXPECT_TRUE(icon::Matches(reference, probe))
                << static_cast<int>(drawing) << " at " << size << ": shape "
                << icon::ShapeDistance(reference, probe) << ", colour "
                << icon::ColourDistance(reference, probe.print);
        }
    }
}

// Every pair of the drawn icons, and each against an empty image, stays
// apart. The red and the blue page have one shape: their colours keep them
// apart.
TEST(FingerprintTest, DifferentDrawingsStayApart) {
    icon::Image empty;
    empty.width = empty.height = 32;
    empty.rgba.assign(32 * 32 * 4, 0);
    std::vector<std::pair<std::string, icon::Probe>> prints = {{"empty", icon::ProbeOf(empty)}};
    for (Drawing drawing : kDrawings) {
        prints.push_back(
            {std::to_string(static_cast<int>(drawing)), icon::ProbeOf(icon::Draw(drawing, 48))});
    }
    const std::string red = std::to_string(static_cast<int>(Drawing::kRedPage));
    const std::string blue = std::to_string(static_cast<int>(Drawing::kBluePage));
    for (size_t i = 0; i < prints.size(); ++i) {
        for (size_t j = i + 1; j < prints.size(); ++j) {
            // The red and the blue page are one page recoloured as a whole.
            if (prints[i].first == red && prints[j].first == blue) {
                continue;
            }
            EXPECT_FALSE(icon::Matches(prints[i].second.print, prints[j].second))
                << prints[i].first << " and " << prints[j].first;
        }
    }
}

// A page of one shape in other colours: recoloured as a whole (its label
// red or blue) it is the same page to a person and matches, though its
// colours as they are lie far apart; with its colours laid out otherwise
// (the label's half of the page in another hue than the rest) it does not,
// though its shape is as near.
TEST(FingerprintTest, ColourRejectsOnlyAnotherLayout) {
    const icon::Image redPage = icon::Draw(Drawing::kRedPage, 48);
    const icon::Probe red = icon::ProbeOf(redPage);
    const icon::Probe blue = icon::ProbeOf(icon::Draw(Drawing::kBluePage, 48));
    EXPECT_LE(icon::ShapeDistance(red.print, blue), icon::kRecolouredShapeDistance);
    EXPECT_GT(icon::ColourDistance(red.print, blue.print), icon::kColourMatchDistance);
    EXPECT_LE(icon::RecolourDistance(red.print, blue.print), icon::kRecolourMatchDistance);
    EXPECT_TRUE(icon::Matches(red.print, blue));
    EXPECT_TRUE(icon::Matches(blue.print, red));

    // The left half turned, the right half as it is: the label red on one
    // side and green-blue on the other.
    const icon::Image turned = icon::Recoloured(redPage, 150, 0);
    icon::Image twoHues = redPage;
    for (size_t y = 0; y < 48; ++y) {
        std::copy_n(&turned.rgba[y * 48 * 4], 24 * 4, &twoHues.rgba[y * 48 * 4]);
    }
    const icon::Probe laidOut = icon::ProbeOf(twoHues);
    EXPECT_LE(icon::ShapeDistance(red.print, laidOut), icon::kRecolouredShapeDistance);
    EXPECT_GT(icon::RecolourDistance(red.print, laidOut.print), icon::kRecolourMatchDistance);
    EXPECT_FALSE(icon::Matches(red.print, laidOut));
    // Measured by the shape threshold alike: the recoloured page at its
    // shape distance, the one laid out otherwise at none.
    EXPECT_EQ(icon::NearestMatchingShape({red.print}, {laidOut, blue}),
              icon::ShapeDistance(red.print, blue));
    EXPECT_EQ(icon::NearestMatchingShape({red.print}, {laidOut}), icon::kFarShape);
}

// A recoloured folder is still the folder: turning its hues by 20 degrees
// or changing its lightness keeps both distances within the match.
TEST(FingerprintTest, ColourShiftsKeepTheMatch) {
    const icon::Image folder = icon::Draw(Drawing::kFolder, 48);
    const icon::Fingerprint reference = FingerprintOf(folder);
    for (const auto& [degrees, lightness] :
         std::vector<std::pair<int32_t, int32_t>>{{20, 0}, {-20, 0}, {0, 16}, {0, -16}}) {
        const icon::Probe probe = icon::ProbeOf(icon::Recoloured(folder, degrees, lightness));
        EXPECT_TRUE(icon::Matches(reference, probe)) << degrees << " degrees, " << lightness;
    }
}

// Left and right exchanged, a symmetric drawing stays itself: the DCT
// coefficients odd in u vanish, and a weak coefficient decides no sign. A
// fingerprint whose every coefficient gave a bit would be decided there by
// the rounding of zeros.
TEST(FingerprintTest, CoefficientsNearZeroAreWeak) {
    icon::Image disc;
    disc.width = disc.height = 48;
    disc.rgba.assign(48 * 48 * 4, 0);
    for (uint32_t y = 0; y < 48; ++y) {
        for (uint32_t x = 0; x < 48; ++x) {
            // A disc left and right of the vertical axis alike, with a band
            // lower down so that it is not symmetric up and down.
            const int64_t dx = 2 * int64_t{x} + 1 - 48;
            const int64_t dy = 2 * int64_t{y} + 1 - 48;
            uint8_t* pixel = &disc.rgba[(size_t{y} * 48 + x) * 4];
            if (dx * dx + dy * dy <= 40 * 40) {
                pixel[0] = pixel[1] = pixel[2] = y > 30 ? 40 : 220;
                pixel[3] = 255;
            }
        }
    }
    const icon::Fingerprint print = FingerprintOf(disc);
    uint64_t oddColumns = 0;
    for (uint64_t v = 0; v < 8; ++v) {
        for (uint64_t u = 1; u < 8; u += 2) {
            oddColumns |= uint64_t{1} << (8 * v + u - 1);
        }
    }
    EXPECT_EQ(print.strong & oddColumns, 0u);
    EXPECT_NE(print.strong, 0u);
    EXPECT_EQ(FingerprintOf(icon::MirroredImage(disc)), print);
}

// A flat image has no shape: every coefficient but the first is 0, and 0 is
// no strong coefficient, so no sign is decided by it either. Cells of one
// luma, at the extremes too, and a transparent image, which shows only the
// background.
TEST(FingerprintTest, AFlatImageHasNoStrongCoefficient) {
    for (int32_t luma : {0, 1, 77777, 1 << 20}) {
        icon::Cells cells;
        cells.luma.fill(luma);
        const icon::Fingerprint print = icon::ShapeOf(cells);
        EXPECT_EQ(print.strong, 0u) << luma;
        EXPECT_EQ(print.signs, 0u) << luma;
    }
    icon::Image clear;
    clear.width = clear.height = 24;
    clear.rgba.assign(24 * 24 * 4, 0);
    EXPECT_EQ(FingerprintOf(clear).strong, 0u);
}

struct DistanceCase {
    const char* name;
    icon::Fingerprint a;
    icon::Fingerprint b;
    int shape;
    int colour;
};

void PrintTo(const DistanceCase& c, std::ostream* os) {
    *os << c.name;
}

class DistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceTest, CountsAsDefined) {
    const DistanceCase& c = GetParam();
    EXPECT_EQ(icon::ShapeDistance(c.a, c.b), c.shape);
    EXPECT_EQ(icon::ShapeDistance(c.b, c.a), c.shape);
    EXPECT_EQ(icon::ColourDistance(c.a, c.b), c.colour);
    EXPECT_EQ(icon::ShapeDistance(c.a, icon::Probe{c.b}), c.shape);
    EXPECT_EQ(icon::Matches(c.a, icon::Probe{c.b}),
              c.shape <= icon::kShapeMatchDistance && c.colour <= icon::kColourMatchDistance);
}

// Colour: per quadrant Cb + 128 in the low byte, Cr + 128 in the next.
constexpr uint64_t kGrey = 0x8080808080808080ull;

INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceTest,
    ::testing::Values(
        DistanceCase{"Same", {0xF0, 0xFF, kGrey}, {0xF0, 0xFF, kGrey}, 0, 0},
        // Opposite signs count 2, strong against weak 1: distances are odd too.
        DistanceCase{"OneOpposite", {0x1, 0x1, kGrey}, {0x0, 0x1, kGrey}, 2, 0},
        DistanceCase{"OneWeak", {0x1, 0x1, kGrey}, {0x0, 0x0, kGrey}, 1, 0},
        DistanceCase{"BothWeakAgree", {0x0, 0x0, kGrey}, {0x0, 0x0, kGrey}, 0, 0},
        DistanceCase{"TenOppositeAndOneWeak", {0x3FF, 0x7FF, kGrey}, {0x000, 0x3FF, kGrey}, 21, 0},
        DistanceCase{"TenOpposite", {0x3FF, 0x3FF, kGrey}, {0x000, 0x3FF, kGrey}, 20, 0},
        DistanceCase{"AtTheShapeBound", {0x1FF, 0x1FF, kGrey}, {0x000, 0x1FF, kGrey}, 18, 0},
        // Colour: the worst quadrant's |dCb| + |dCr|.
        DistanceCase{"ColourOneChannel", {0, 0, kGrey}, {0, 0, 0x8080808080808094ull}, 0, 20},
        DistanceCase{"ColourAtTheLimit", {0, 0, kGrey}, {0, 0, 0x8080808080809494ull}, 0, 40},
        DistanceCase{"ColourPastTheLimit", {0, 0, kGrey}, {0, 0, 0x8080808080809495ull}, 0, 41},
        DistanceCase{"ColourDownwards", {0, 0, kGrey}, {0, 0, 0x808080806C808080ull}, 0, 20},
        DistanceCase{"ColourWorstQuadrant", {0, 0, kGrey}, {0, 0, 0x8080A0809480808Cull}, 0, 32}));

// A probe's coefficient near the weak bound may lie on the other side of it
// in the list: it costs nothing against a listed one that is weak or of its
// sign, and 1, not 2, against one strong of the other sign. Its other
// coefficients count as between listed fingerprints.
struct NearCase {
    const char* name;
    icon::Fingerprint listed;
    icon::Probe probe;
    int plain;  // ShapeDistance of the two fingerprints
    int shape;  // ShapeDistance of the listed fingerprint and the probe
};

void PrintTo(const NearCase& c, std::ostream* os) {
    *os << c.name;
}

class NearCoefficientTest : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearCoefficientTest, CountsAsDefined) {
    const NearCase& c = GetParam();
    EXPECT_EQ(icon::ShapeDistance(c.listed, c.probe.print), c.plain);
    EXPECT_EQ(icon::ShapeDistance(c.listed, c.probe), c.shape);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearCoefficientTest,
    ::testing::Values(
        // Strong and positive, just past the bound; listed weak.
        NearCase{"StrongAgainstWeak", {0x0, 0x0, kGrey}, {{0x1, 0x1, kGrey}, 0x1, 0x1}, 1, 0},
        // Weak, leaning positive; listed strong and positive.
        NearCase{"WeakAgainstItsSign", {0x1, 0x1, kGrey}, {{0x0, 0x0, kGrey}, 0x1, 0x1}, 1, 0},
        NearCase{
            "StrongAgainstTheOtherSign", {0x1, 0x1, kGrey}, {{0x0, 0x1, kGrey}, 0x1, 0x0}, 2, 1},
        NearCase{"WeakAgainstTheOtherSign", {0x0, 0x1, kGrey}, {{0x0, 0x0, kGrey}, 0x1, 0x1}, 1, 1},
        // Ten sure coefficients of the other sign, and one near one.
        NearCase{"SureOnesAsBefore",
                 {0x3FF, 0x7FF, kGrey},
                 {{0x000, 0x3FF, kGrey}, 0x400, 0x000},
                 21,
                 20}),
    [](const auto& info) { return std::string(info.param.name); });

// A drawing listed with every one of its coefficients near the bound on the
// other side of it (strong where the drawing's is weak, weak where it is
// strong), as another rendering of it may have been listed, is the same
// drawing to the probe, however many such coefficients it has.
TEST(NearCoefficientMatchTest, ADrawingListedAcrossTheBoundStillMatches) {
    for (Drawing drawing : {Drawing::kDocument, Drawing::kFolder, Drawing::kApplication}) {
        const icon::Probe probe = icon::ProbeOf(icon::Draw(drawing, 32));
        icon::Fingerprint listed = probe.print;
        listed.strong ^= probe.nearBound;
        listed.signs = (listed.signs & ~probe.nearBound) | (probe.leaning & listed.strong);
        ASSERT_TRUE(icon::IsWellFormed(listed));
        const int across = __builtin_popcountll(probe.nearBound);
        EXPECT_GT(across, 0) << static_cast<int>(drawing);
        EXPECT_EQ(icon::ShapeDistance(listed, probe.print), across);
        EXPECT_EQ(icon::ShapeDistance(listed, probe), 0);
        EXPECT_TRUE(icon::Matches(listed, probe));
    }
}

// Per quadrant (Cb, Cr), as the colour word holds them.
uint64_t Colours(const std::array<std::pair<int, int>, 4>& quadrants) {
    uint64_t colour = 0;
    for (size_t q = 0; q < 4; ++q) {
        colour |= static_cast<uint64_t>(quadrants[q].first + 128) << (16 * q) |
                  static_cast<uint64_t>(quadrants[q].second + 128) << (16 * q + 8);
    }
    return colour;
}

struct RecolourCase {
    const char* name;
    std::array<std::pair<int, int>, 4> listed;
    std::array<std::pair<int, int>, 4> probe;
    int distance;
};

void PrintTo(const RecolourCase& c, std::ostream* os) {
    *os << c.name;
}

class RecolourTest : public ::testing::TestWithParam<RecolourCase> {};

TEST_P(RecolourTest, LeavesWhatNoRecolouringExplains) {
    const RecolourCase& c = GetParam();
    const icon::Fingerprint listed{0, 0, Colours(c.listed)};
    const icon::Probe probe{{0, 0, Colours(c.probe)}};
    EXPECT_EQ(icon::RecolourDistance(listed, probe.print), c.distance);
    // Within the recoloured match only with a shape near enough.
    EXPECT_EQ(icon::MatchesInShape(listed, probe, icon::kRecolouredShapeDistance),
              c.distance <= icon::kRecolourMatchDistance ||
                  icon::ColourDistance(listed, probe.print) <= icon::kColourMatchDistance);
    EXPECT_EQ(icon::MatchesInShape(listed, probe, icon::kRecolouredShapeDistance + 1),
              icon::ColourDistance(listed, probe.print) <= icon::kColourMatchDistance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecolourTest,
    ::testing::Values(RecolourCase{"Same",
                                   {{{10, -20}, {30, 5}, {0, 0}, {-15, 12}}},
                                   {{{10, -20}, {30, 5}, {0, 0}, {-15, 12}}},
                                   0},
                      // Every hue turned by a quarter: (Cb, Cr) to (-Cr, Cb).
                      RecolourCase{"TurnedByAQuarter",
                                   {{{10, -20}, {30, 5}, {0, 0}, {-15, 12}}},
                                   {{{20, 10}, {-5, 30}, {0, 0}, {-12, -15}}},
                                   0},
                      RecolourCase{"MadeGrey", {{{10, -20}, {30, 5}, {0, 0}, {-15, 12}}}, {}, 0},
                      // Nothing to turn: the probe's colour is all left.
                      RecolourCase{"FromGrey", {}, {{{12, 0}, {0, -7}, {3, 3}, {0, 0}}}, 12},
                      // Saturation at most doubled: 30 against 2 x 10.
                      RecolourCase{"SaturationTripled",
                                   {{{10, 0}, {10, 0}, {10, 0}, {10, 0}}},
                                   {{{30, 0}, {30, 0}, {30, 0}, {30, 0}}},
                                   10},
                      RecolourCase{"SaturationHalved",
                                   {{{40, 20}, {40, 20}, {0, 0}, {0, 0}}},
                                   {{{20, 10}, {20, 10}, {0, 0}, {0, 0}}},
                                   0},
                      // The colour moved from the top half to the bottom one.
                      RecolourCase{"ColourMovedElsewhere",
                                   {{{40, 0}, {40, 0}, {0, 0}, {0, 0}}},
                                   {{{0, 0}, {0, 0}, {40, 0}, {40, 0}}},
                                   40}));

// The list asked with an image's cells, which works the shape out only when
// a listed colour is near, answers as with the image's fingerprint: for
// images that match, that are near in shape but not in colour (the red page
// against a list of the blue one), near in colour but not in shape, and far
// in both.
TEST(FingerprintTest, ListMatchesCellsAsTheirFingerprint) {
    const icon::IconList pages = icon::IconList::Parse(
        icon::FormatIconListHeader() +
        icon::FormatIconListLine(icon::FingerprintOf(icon::Draw(Drawing::kBluePage, 48)),
                                 "blue page"));
    const icon::IconList shipped = icon::IconList::Parse(icon::IconListText());
    std::vector<icon::Image> images = {
        icon::Draw(Drawing::kBluePage, 32),
        icon::Draw(Drawing::kRedPage, 48),
        icon::Draw(Drawing::kDocument, 40),
        icon::Draw(Drawing::kFolder, 24),
        icon::Draw(Drawing::kApplication, 48),
        icon::Recoloured(icon::Draw(Drawing::kFolder, 48), 20, 0),
        icon::Shifted(icon::Draw(Drawing::kDocument, 32, icon::Zoomed(32, 88)), 2, 1)};
    for (uint32_t seed = 0; seed < 24; ++seed) {
        images.push_back(icon::DrawGeneratedApplicationIcon(seed, 16 + seed % 3 * 16));
    }
    size_t matched = 0;
    for (const icon::IconList* list : {&pages, &shipped}) {
        for (const icon::Image& image : images) {
            const bool byPrint = list->Matches(icon::ProbeOf(image));
            EXPECT_EQ(list->Matches(icon::CellsOf(image)), byPrint);
            matched += byPrint ? 1 : 0;
        }
    }
    // Both answers occur.
    EXPECT_GT(matched, 2u);
    EXPECT_LT(matched, 2 * images.size());
}

TEST(FingerprintTest, ShippedListHoldsTheDrawnIcons) {
    std::ifstream in(ProgramDir() / "iconlist.dat", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string shipped((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const icon::IconList list = icon::IconList::Parse(shipped);
    const icon::IconList drawn = icon::IconList::Parse(icon::IconListText());
    EXPECT_FALSE(list.Refused());
    EXPECT_EQ(list.RejectedLines(), 0u);
    auto lines = [](const icon::IconList& l) {
        std::set<std::string> out;
        for (const icon::IconListEntry& entry : l.Entries()) {
            out.insert(icon::FormatIconListLine(entry.fingerprint, ""));
        }
        return out;
    };
    // The same fingerprints on both targets: the shipped list is text.
    EXPECT_EQ(lines(list), lines(drawn));
    EXPECT_EQ(lines(drawn).size(), 8u);
}

}  // namespace
}  // namespace vorn::test
