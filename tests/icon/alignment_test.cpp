// Where the visible part of an icon lies, and its reduction to cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "icon_alignment.h"
#include "icon_drawing.h"
#include "icon_transforms.h"

namespace vorn::test {
namespace {

using icon::Square;
using icon::VisibleSquare;

constexpr int64_t kPixel = icon::kSubpixels;

icon::Image Margined() {
    return icon::Draw(icon::Drawing::kDocument, 48, icon::Zoomed(48, 80));
}

TEST(VisibleSquareTest, MovesWithTheDrawing) {
    const Square square = VisibleSquare(Margined());
    for (const auto& [dx, dy] : {std::pair{3, -2}, std::pair{-4, 4}, std::pair{1, 0}}) {
        const Square moved = VisibleSquare(icon::Shifted(Margined(), dx, dy));
        EXPECT_EQ(moved.left, square.left + dx * kPixel) << dx << "," << dy;
        EXPECT_EQ(moved.top, square.top + dy * kPixel) << dx << "," << dy;
        EXPECT_EQ(moved.side, square.side) << dx << "," << dy;
    }
}

TEST(VisibleSquareTest, PaddingMovesItOnlyByThePadding) {
    const Square square = VisibleSquare(Margined());
    const Square padded = VisibleSquare(icon::Padded(Margined(), 5));
    EXPECT_EQ(padded.left, square.left + 5 * kPixel);
    EXPECT_EQ(padded.top, square.top + 5 * kPixel);
    EXPECT_EQ(padded.side, square.side);
}

// A faint pixel far from the drawing (a theme's stray halo) hardly moves the
// square: it is placed by the alpha mass, not by the last pixel that shows.
TEST(VisibleSquareTest, AFaintStrayPixelHardlyCounts) {
    const Square square = VisibleSquare(Margined());
    icon::Image stray = Margined();
    stray.rgba[3] = 40;  // the top-left pixel
    const Square moved = VisibleSquare(stray);
    EXPECT_LE(std::llabs(moved.left - square.left), kPixel / 8);
    EXPECT_LE(std::llabs(moved.top - square.top), kPixel / 8);
    EXPECT_LE(std::llabs(moved.side - square.side), kPixel / 8);
}

// The longer side decides, with a margin of 1/32 on each side, centred.
TEST(VisibleSquareTest, HoldsTheLongerSideCentred) {
    icon::Image bar;
    bar.width = bar.height = 48;
    bar.rgba.assign(48 * 48 * 4, 0);
    for (uint32_t y = 20; y < 28; ++y) {
        for (uint32_t x = 4; x < 44; ++x) {
            bar.rgba[(size_t{y} * 48 + x) * 4 + 3] = 255;
        }
    }
    const Square square = VisibleSquare(bar);
    // Trimming 1/64 of the mass at each end cuts 40 / 64 of a pixel.
    const int64_t longer = 40 * kPixel - 2 * (40 * kPixel / 64);
    EXPECT_EQ(square.side, longer + 2 * (longer / 32));
    EXPECT_EQ(2 * square.left + square.side, 2 * 24 * kPixel);
    EXPECT_EQ(2 * square.top + square.side, 2 * 24 * kPixel);
}

// One faint pixel at (5, 7) of a 16 x 16 image, away from every edge. Below
// 64 of alpha in all nothing is trimmed: the visible part is that pixel, and
// the columns and rows before it, which hold no alpha, are passed over
// without dividing by their mass. From 64 on 1/64 of a pixel is cut at
// each end.
struct FaintPixelCase {
    const char* name;
    uint8_t alpha;
    int64_t left;
    int64_t top;
    int64_t side;
};

void PrintTo(const FaintPixelCase& c, std::ostream* os) {
    *os << c.name;
}

class FaintPixelTest : public ::testing::TestWithParam<FaintPixelCase> {};

TEST_P(FaintPixelTest, IsTheVisiblePart) {
    const FaintPixelCase& c = GetParam();
    icon::Image faint;
    faint.width = faint.height = 16;
    faint.rgba.assign(16 * 16 * 4, 0);
    faint.rgba[(7 * 16 + 5) * 4 + 3] = c.alpha;
    const Square square = VisibleSquare(faint);
    EXPECT_EQ(square.left, c.left);
    EXPECT_EQ(square.top, c.top);
    EXPECT_EQ(square.side, c.side);
}

// The pixel's side 64 and 2 more on each side, centred on it; from 64 of
// alpha on, a side of 62 and 1 more on each side.
INSTANTIATE_TEST_SUITE_P(
    Alphas, FaintPixelTest,
    ::testing::Values(FaintPixelCase{"Alpha1", 1, 5 * kPixel - 2, 7 * kPixel - 2, 68},
                      FaintPixelCase{"Alpha63", 63, 5 * kPixel - 2, 7 * kPixel - 2, 68},
                      FaintPixelCase{"Alpha64", 64, 5 * kPixel, 7 * kPixel, 64}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleSquareTest, NothingVisibleIsTheWholeImage) {
    icon::Image empty;
    empty.width = 20;
    empty.height = 10;
    empty.rgba.assign(20 * 10 * 4, 0);
    const Square square = VisibleSquare(empty);
    EXPECT_LE(square.left, 0);
    EXPECT_LE(square.top, 0);
    EXPECT_GE(square.left + square.side, 20 * kPixel);
    EXPECT_GE(square.top + square.side, 10 * kPixel);
}

// An opaque block from (left, top) up to (right, bottom) on a canvas of
// `side`; the columns in `faintColumn` (when it is inside the block) keep
// alpha 16 only.
icon::Image Block(uint32_t side, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                  uint32_t faintColumn = UINT32_MAX) {
    icon::Image block;
    block.width = block.height = side;
    block.rgba.assign(size_t{side} * side * 4, 0);
    for (uint32_t y = top; y < bottom; ++y) {
        for (uint32_t x = left; x < right; ++x) {
            uint8_t* pixel = &block.rgba[(size_t{y} * side + x) * 4];
            pixel[0] = 200;
            pixel[3] = x == faintColumn ? 16 : 255;
        }
    }
    return block;
}

// A drawing cut off at the canvas's edge gives the squares of its visible
// part widened on the cut side by 1 and 2 pixels, each cut axis and both
// together; one that shows on both ends of an axis or on neither, or is cut
// off only by a faint line, gives none, and neither does an image over 48
// pixels.
struct CutCase {
    const char* name;
    icon::Image image;
    // Which ends are cut: +1 the right or bottom, -1 the left or top.
    int alongX;
    int alongY;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class EdgeCutSquaresTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(EdgeCutSquaresTest, WidenTheVisiblePartOnTheCutSide) {
    const CutCase& c = GetParam();
    const Square visible = VisibleSquare(c.image);
    const icon::CutOffSquares cut = icon::EdgeCutSquares(c.image);
    // Each square's centre, twice over (to stay in integers), is the visible
    // square's moved by the widening along each cut axis, within the 64th
    // of a pixel that halving the side rounds off.
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (int64_t x = 0; x <= (c.alongX != 0 ? 2 : 0); ++x) {
        for (int64_t y = 0; y <= (c.alongY != 0 ? 2 : 0); ++y) {
            if (x != 0 || y != 0) {
                expected.emplace_back(c.alongX * x * kPixel, c.alongY * y * kPixel);
            }
        }
    }
    ASSERT_EQ(cut.count, expected.size());
    std::vector<std::pair<int64_t, int64_t>> moves;
    for (size_t i = 0; i < cut.count; ++i) {
        const Square& square = cut.squares[i];
        moves.emplace_back((2 * square.left + square.side) - (2 * visible.left + visible.side),
                           (2 * square.top + square.side) - (2 * visible.top + visible.side));
        EXPECT_GT(square.side, visible.side - 2) << i;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(moves.begin(), moves.end());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_LE(std::llabs(moves[i].first - expected[i].first), 1) << i;
        EXPECT_LE(std::llabs(moves[i].second - expected[i].second), 1) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, EdgeCutSquaresTest,
    ::testing::Values(CutCase{"Centred", Block(16, 2, 3, 14, 13), 0, 0},
                      CutCase{"FillsTheCanvasAcross", Block(16, 0, 3, 16, 13), 0, 0},
                      CutCase{"CutOnTheRight", Block(16, 2, 3, 16, 13), 1, 0},
                      CutCase{"CutAtTheBottom", Block(32, 4, 6, 28, 32), 0, 1},
                      CutCase{"CutAtTheTopAndLeft", Block(16, 0, 0, 13, 11), -1, -1},
                      CutCase{"CutOnTheLeftAt48", Block(48, 0, 2, 45, 46), -1, 0},
                      // The line at the edge holds 16 of 255 of a full one.
                      CutCase{"FaintAtTheEdge", Block(16, 2, 3, 16, 13, 15), 0, 0},
                      CutCase{"Over48Pixels", Block(64, 2, 3, 64, 60), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class CellsTest : public ::testing::TestWithParam<uint32_t> {};

// Laid over the grey background: an opaque colour shows itself in every
// cell, nothing shows the background. A large image and a square twice its
// size take the reduction's sums past 32 bits.
TEST_P(CellsTest, ShowTheColourOverTheBackground) {
    const uint32_t side = GetParam();
    icon::Image orange;
    orange.width = orange.height = side;
    orange.rgba.clear();
    for (size_t i = 0; i < size_t{side} * side; ++i) {
        orange.rgba.insert(orange.rgba.end(), {240, 120, 30, 255});
    }
    const icon::Square whole{0, 0, side * kPixel};
    const icon::Cells cells = icon::ReduceToCells(orange, whole, 128);
    for (const icon::Cells::Colour& quadrant : cells.quadrants) {
        EXPECT_EQ(quadrant.r, 240);
        EXPECT_EQ(quadrant.g, 120);
        EXPECT_EQ(quadrant.b, 30);
    }
    for (int32_t luma : cells.luma) {
        EXPECT_EQ(luma, cells.luma[0]);
    }

    // Half transparent: half the colour, half the background.
    for (size_t i = 3; i < orange.rgba.size(); i += 4) {
        orange.rgba[i] = 0;
    }
    const icon::Cells grey = icon::ReduceToCells(orange, whole, 128);
    EXPECT_EQ(grey.quadrants[3].r, 128);
    EXPECT_EQ(grey.quadrants[3].b, 128);
    // A square twice the image: the image fills the top-left quadrant only.
    for (size_t i = 3; i < orange.rgba.size(); i += 4) {
        orange.rgba[i] = 255;
    }
    const icon::Cells larger =
        icon::ReduceToCells(orange, icon::Square{0, 0, 2 * side * kPixel}, 128);
    EXPECT_EQ(larger.quadrants[0].r, 240);
    EXPECT_EQ(larger.quadrants[1].r, 128);
    EXPECT_EQ(larger.quadrants[3].g, 128);
    EXPECT_EQ(larger.luma[0], cells.luma[0]);
    EXPECT_EQ(larger.luma[icon::kCells - 1], grey.luma[0]);
}

INSTANTIATE_TEST_SUITE_P(Sides, CellsTest, ::testing::Values(20u, 1024u));

}  // namespace
}  // namespace vorn::test
