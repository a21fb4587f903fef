// Icons laid on a plate: found, and the drawing given back without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "fingerprint.h"
#include "icon_check.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_list.h"
#include "icon_transforms.h"
#include "plate.h"

namespace vorn::test {
namespace {

using icon::Draw;
using icon::Drawing;

struct PlateCase {
    const char* name;
    Drawing drawing;
    std::function<icon::Image(const icon::Image&)> lay;
    uint32_t size;
};

void PrintTo(const PlateCase& c, std::ostream* os) {
    *os << c.name;
}

class PlateTest : public ::testing::TestWithParam<PlateCase> {};

// Without its plate the drawing matches itself as drawn, where the icon as
// it is does not.
TEST_P(PlateTest, IsFoundAndTakenAway) {
    const PlateCase& c = GetParam();
    const icon::Image onPlate = c.lay(Draw(c.drawing, c.size, icon::Zoomed(c.size, 75)));
    const icon::Fingerprint drawn = icon::FingerprintOf(Draw(c.drawing, 48));
    EXPECT_FALSE(icon::Matches(drawn, icon::ProbeOf(onPlate)));
    const std::optional<icon::Image> bare = icon::WithoutPlate(onPlate);
    ASSERT_TRUE(bare);
    // The corner, plate before, is transparent now.
    EXPECT_EQ(bare->rgba[(size_t{bare->width} * (bare->height / 2) + 1) * 4 + 3], 0);
    EXPECT_TRUE(icon::Matches(drawn, icon::ProbeOf(*bare)));
    EXPECT_EQ(icon::ProbesOf(onPlate).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlateTest,
    ::testing::Values(
        PlateCase{"DarkRoundedSquare", Drawing::kDocument,
                  [](const icon::Image& i) { return icon::OnPlate(i, 36, 40, 48); }, 48},
        PlateCase{"LightRoundedSquare", Drawing::kBluePage,
                  [](const icon::Image& i) { return icon::OnPlate(i, 214, 222, 232); }, 48},
        PlateCase{"ColouredRoundedSquare", Drawing::kFolder,
                  [](const icon::Image& i) { return icon::OnPlate(i, 30, 90, 200); }, 64},
        PlateCase{"OpaqueSquare", Drawing::kRedPage,
                  [](const icon::Image& i) { return icon::OnSquare(i, 20, 20, 20); }, 32},
        // Reduced to at most 64 pixels a side first.
        PlateCase{"Large", Drawing::kDocument,
                  [](const icon::Image& i) { return icon::OnPlate(i, 36, 40, 48); }, 256}));

TEST(PlateTest, LargeImagesComeBackReduced) {
    const std::optional<icon::Image> bare = icon::WithoutPlate(
        icon::OnPlate(Draw(Drawing::kDocument, 256, icon::Zoomed(256, 75)), 36, 40, 48));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->width, 64u);
    EXPECT_EQ(bare->height, 64u);
}

// Icons without a plate: a rim of many colours, a thin frame of one, no
// rim at all. The probes are the image's own fingerprint and those of its
// squares where it is cut off at the canvas's edge (the blocks are, at the
// bottom and on the right), none of a drawing without a plate.
TEST(PlateTest, NoneWhereThereIsNone) {
    icon::Image empty;
    empty.width = empty.height = 16;
    empty.rgba.assign(16 * 16 * 4, 0);
    const icon::Image images[] = {Draw(Drawing::kDocument, 48), Draw(Drawing::kFolder, 48),
                                  Draw(Drawing::kApplication, 48), Blocks(32, 32, 16), empty};
    for (const icon::Image& image : images) {
        EXPECT_FALSE(icon::WithoutPlate(image));
        EXPECT_EQ(icon::ProbesOf(image).size(), 1u + icon::EdgeCutSquares(image).count);
    }
}

// An icon on an opaque square has no alpha to align on: its figure is taken
// against the square's colour, however little of the square shows and where
// the figure meets the canvas's edge, and matches the icon as drawn.
TEST(PlateTest, AnOpaqueSquareIsTakenAwayWhateverItsMargin) {
    const uint8_t squares[][3] = {{255, 255, 255}, {0, 0, 0}, {40, 110, 190}};
    for (const Drawing drawing : {Drawing::kDocument, Drawing::kFolder}) {
        const icon::Fingerprint drawn = icon::FingerprintOf(Draw(drawing, 48));
        for (const uint32_t size : {32u, 48u}) {
            for (const auto& square : squares) {
                const icon::Image opaque =
                    icon::OnSquare(Draw(drawing, size), square[0], square[1], square[2]);
                const std::optional<icon::Image> bare = icon::WithoutPlate(opaque);
                ASSERT_TRUE(bare) << static_cast<int>(drawing) << " at " << size;
                EXPECT_TRUE(icon::Matches(drawn, icon::ProbeOf(*bare)))
                    << static_cast<int>(drawing) << " at " << size << " on " << int{square[0]}
                    << "," << int{square[1]} << "," << int{square[2]};
            }
        }
    }
}

// A page as tall as its canvas (drawn at 115 %) meets the canvas's edge
// along its top and bottom: the edge is then partly the figure's, and the
// background still the colour most of it holds.
TEST(PlateTest, AnOpaqueSquareIsTakenAwayWhereTheFigureMeetsTheEdge) {
    const uint8_t squares[][3] = {{255, 255, 255}, {0, 0, 0}, {40, 110, 190}};
    const icon::Fingerprint drawn = icon::FingerprintOf(Draw(Drawing::kDocument, 48));
    for (const uint32_t size : {32u, 48u}) {
        for (const auto& square : squares) {
            const icon::Image opaque =
                icon::OnSquare(Draw(Drawing::kDocument, size, icon::Zoomed(size, 115)), square[0],
                               square[1], square[2]);
            const std::optional<icon::Image> bare = icon::WithoutPlate(opaque);
            ASSERT_TRUE(bare) << size << " on " << int{square[0]};
            EXPECT_TRUE(icon::Matches(drawn, icon::ProbeOf(*bare)))
                << size << " on " << int{square[0]} << "," << int{square[1]} << ","
                << int{square[2]};
        }
    }
}

// A white page whose outline is a light grey, on a white square: only the
// outline keeps the background out of the page, so the flood must stop at
// it, though a plate's colour would take it in.
icon::Image FaintPage(uint8_t outline) {
    icon::Image page;
    page.width = page.height = 32;
    page.rgba.assign(32 * 32 * 4, 0);
    for (uint32_t y = 3; y < 29; ++y) {
        for (uint32_t x = 7; x < 25; ++x) {
            uint8_t* pixel = &page.rgba[(size_t{y} * 32 + x) * 4];
            const bool edge = y == 3 || y == 28 || x == 7 || x == 24;
            const bool text = !edge && x > 9 && x < 22 && y > 6 && y < 26 && y % 3 == 0;
            const uint8_t value = edge ? outline : text ? 60 : 255;
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    }
    return page;
}

TEST(PlateTest, AFaintOutlineKeepsTheBackgroundOutOfTheFigure) {
    for (const uint8_t outline : {200, 236, 244}) {
        const icon::Image page = FaintPage(outline);
        const std::optional<icon::Image> bare =
            icon::WithoutPlate(icon::OnSquare(page, 255, 255, 255));
        ASSERT_TRUE(bare) << int{outline};
        EXPECT_TRUE(icon::Matches(icon::FingerprintOf(page), icon::ProbeOf(*bare))) << int{outline};
    }
}

// Along an opaque image's background, a pixel of the figure's edge mixes
// the figure with the square (an antialiased edge, a soft shadow): what the
// square makes of it is taken away again, its alpha in proportion to its
// difference from the square (full from 128 on) and its colour moved away
// from the square as much. A dark block with a light grey ring on white:
// the ring (31 from white) is taken as grey 127 at alpha 255 * 31 / 128;
// the block's pixels along the ring, inside, are as they were.
TEST(PlateTest, AnOpaqueFiguresEdgeIsUnmixedFromTheSquare) {
    icon::Image ringed;
    ringed.width = ringed.height = 16;
    ringed.rgba.assign(16 * 16 * 4, 255);
    for (uint32_t y = 3; y < 13; ++y) {
        for (uint32_t x = 3; x < 13; ++x) {
            const bool ring = y == 3 || y == 12 || x == 3 || x == 12;
            uint8_t* pixel = &ringed.rgba[(size_t{y} * 16 + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = ring ? 224 : 20;
        }
    }
    const std::optional<icon::Image> bare = icon::WithoutPlate(ringed);
    ASSERT_TRUE(bare);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* at = &bare->rgba[(size_t{y} * 16 + x) * 4];
        return std::vector<int>{at[0], at[1], at[2], at[3]};
    };
    EXPECT_EQ(pixel(0, 0)[3], 0);                                   // the square
    EXPECT_EQ(pixel(3, 7), (std::vector<int>{127, 127, 127, 61}));  // the ring
    EXPECT_EQ(pixel(7, 12), (std::vector<int>{127, 127, 127, 61}));
    EXPECT_EQ(pixel(4, 7), (std::vector<int>{20, 20, 20, 255}));  // inside it
    EXPECT_EQ(pixel(7, 7), (std::vector<int>{20, 20, 20, 255}));
}

// A block of `colour` with a window at its top left (of `window` pixels a
// side, 0 for none) that shows what lies behind it, 32 pixels.
icon::Image Framed(std::array<uint8_t, 3> colour, uint32_t window = 10) {
    icon::Image framed;
    framed.width = framed.height = 32;
    framed.rgba.assign(32 * 32 * 4, 0);
    for (uint32_t y = 3; y < 29; ++y) {
        for (uint32_t x = 3; x < 29; ++x) {
            if (x >= 7 && x < 7 + window && y >= 7 && y < 7 + window) {
                continue;
            }
            uint8_t* pixel = &framed.rgba[(size_t{y} * 32 + x) * 4];
            std::copy(colour.begin(), colour.end(), pixel);
            pixel[3] = 255;
        }
    }
    return framed;
}

// On an opaque square the block's window is the square's colour, but the
// flood from the canvas's edges does not reach it. The figure is given both
// ways: with the window as it shows (as a white page's body on white must be
// kept), and opened, the window taken away too, which is the block as drawn.
// A light yellow block on white and a dark blue one on black: the window,
// the square's colour, lies on the other side of the block's luma than the
// grey the fingerprint lays a transparent window over; each block differs
// from its square by 128 or more, so its edge is not un-mixed.
TEST(PlateTest, AnOpaqueFiguresEnclosedBackgroundIsOpenedToo) {
    const std::array<uint8_t, 3> yellow = {250, 200, 20}, blue = {10, 60, 250};
    for (const auto& [colour, square] :
         {std::pair<std::array<uint8_t, 3>, uint8_t>{yellow, 255}, {blue, 0}}) {
        const icon::Image framed = Framed(colour);
        const icon::Fingerprint listed = icon::FingerprintOf(framed);
        icon::PlateSearch plates;
        const icon::Image opaque = icon::OnSquare(framed, square, square, square);
        const std::optional<icon::ImageView> figure = plates.Without(opaque);
        ASSERT_TRUE(figure) << int{square};
        const size_t window = (size_t{10} * 32 + 10) * 4 + 3;
        EXPECT_EQ(figure->rgba[window], 255);
        EXPECT_EQ(figure->rgba[3], 0);
        EXPECT_FALSE(icon::Matches(listed, icon::ProbeOf(*figure)))
            << int{square} << ": " << icon::ShapeDistance(listed, icon::ProbeOf(*figure));
        const std::optional<icon::ImageView> opened = plates.Opened();
        ASSERT_TRUE(opened) << int{square};
        EXPECT_EQ(opened->rgba[window], 0);
        EXPECT_EQ(opened->rgba[(size_t{20} * 32 + 20) * 4 + 3], 255);  // the block itself
        EXPECT_TRUE(icon::Matches(listed, icon::ProbeOf(*opened))) << int{square};
        EXPECT_EQ(icon::ProbesOf(opaque).size(), 3u);
        // And so the module flags the block on its square, stored as a
        // 24-bit bitmap with an empty mask.
        const icon::IconList list = icon::IconList::Parse(
            icon::FormatIconListHeader() + icon::FormatIconListLine(listed, "block"));
        EXPECT_TRUE(icon::ShowsListedIcon(list, View(Executable({Bitmap(opaque, 24)}))))
            << int{square};
    }
    // Nothing to open: a figure that encloses none of its background, an
    // image that is not opaque, a search that finds no figure.
    icon::PlateSearch plates;
    ASSERT_TRUE(plates.Without(icon::OnSquare(Framed(blue, 0), 255, 255, 255)));
    EXPECT_FALSE(plates.Opened());
    ASSERT_TRUE(plates.Without(icon::OnPlate(Framed(yellow), 36, 40, 48)));
    EXPECT_FALSE(plates.Opened());
    ASSERT_TRUE(plates.Without(icon::OnSquare(Framed(yellow), 255, 255, 255)));
    icon::Image nothing;
    nothing.width = nothing.height = 32;
    nothing.rgba.assign(32 * 32 * 4, 0);
    EXPECT_FALSE(plates.Without(icon::OnSquare(nothing, 255, 255, 255)));
    EXPECT_FALSE(plates.Opened());
}

// An opaque image of one colour is all background: no figure is left.
TEST(PlateTest, AnOpaqueSquareAloneLeavesNothing) {
    icon::Image nothing;
    nothing.width = nothing.height = 32;
    nothing.rgba.assign(32 * 32 * 4, 0);
    EXPECT_FALSE(icon::WithoutPlate(icon::OnSquare(nothing, 255, 255, 255)));
}

// A plate with nothing on it leaves no drawing.
TEST(PlateTest, APlateAloneIsNoPlate) {
    icon::Image nothing;
    nothing.width = nothing.height = 32;
    nothing.rgba.assign(32 * 32 * 4, 0);
    EXPECT_FALSE(icon::WithoutPlate(icon::OnPlate(nothing, 36, 40, 48)));
}

}  // namespace
}  // namespace vorn::test
