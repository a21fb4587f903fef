// Relit probes: a theme's colour variant of a listed folder, its parts as
// much lighter or darker as their new colours are, matches; the same
// figure with its colours laid out otherwise, or a figure too faint to
// relight, does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "fingerprint.h"
#include "icon_check.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_list.h"

namespace vorn::test {
namespace {

// The drawing coloured anew as a theme colours its variants: every pixel
// the colour (r, g, b) at the pixel's own lightness, so the parts keep
// their order of light and dark and the figure as a whole takes the
// colour's lightness.
icon::Image Tinted(const icon::Image& image, uint32_t r, uint32_t g, uint32_t b) {
    icon::Image out = image;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        const uint32_t luma =
            (299u * image.rgba[i] + 587u * image.rgba[i + 1] + 114u * image.rgba[i + 2]) / 1000u;
        out.rgba[i] = static_cast<uint8_t>(luma * r / 255);
        out.rgba[i + 1] = static_cast<uint8_t>(luma * g / 255);
        out.rgba[i + 2] = static_cast<uint8_t>(luma * b / 255);
    }
    return out;
}

// A theme's plain folder of little colour, light on mid grey, and its
// variants of strong colours, darker than mid grey or as light.
icon::Image PlainFolder(uint32_t size) {
    return Tinted(icon::Draw(icon::Drawing::kFolder, size), 235, 240, 255);
}

icon::IconList ListOfPlainFolder() {
    return icon::IconList::Parse(
        icon::FormatIconListHeader() +
        icon::FormatIconListLine(icon::FingerprintOf(PlainFolder(48)), "folder"));
}

struct VariantCase {
    const char* name;
    uint32_t r, g, b;
};

void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourVariantTest : public ::testing::TestWithParam<VariantCase> {};

// The variant is far from the listed folder as it is: laid over mid grey,
// its figure stands out the other way. Relit, it is the folder.
TEST_P(ColourVariantTest, MatchesOnlyRelit) {
    const VariantCase& c = GetParam();
    const icon::IconList list = ListOfPlainFolder();
    for (uint32_t size : {16u, 32u, 48u}) {
        const icon::Image variant = Tinted(icon::Draw(icon::Drawing::kFolder, size), c.r, c.g, c.b);
        const icon::Cells cells = icon::CellsOf(variant);
        EXPECT_FALSE(list.FirstMatch(cells)) << size;
        EXPECT_TRUE(list.FirstRelitMatch(cells)) << size;
    }
    const std::string file =
        Executable({Bitmap(Tinted(icon::Draw(icon::Drawing::kFolder, 16), c.r, c.g, c.b)),
                    Bitmap(Tinted(icon::Draw(icon::Drawing::kFolder, 32), c.r, c.g, c.b))});
    EXPECT_TRUE(icon::ShowsListedIcon(list, View(file)));
}

INSTANTIATE_TEST_SUITE_P(Colours, ColourVariantTest,
                         ::testing::Values(VariantCase{"Red", 210, 40, 40},
                                           VariantCase{"Green", 40, 150, 50},
                                           VariantCase{"Violet", 140, 40, 170}));

// The folder's left half red and its right half blue: a relit probe's shape
// is as near, but no recolouring of the whole gives those colours.
TEST(RelitTest, ColoursLaidOutOtherwiseDoNotMatch) {
    const icon::IconList list = ListOfPlainFolder();
    const icon::Image folder = icon::Draw(icon::Drawing::kFolder, 48);
    const icon::Image red = Tinted(folder, 210, 40, 40);
    const icon::Image blue = Tinted(folder, 40, 60, 210);
    icon::Image twoColours = red;
    for (size_t y = 0; y < 48; ++y) {
        std::copy_n(&blue.rgba[(y * 48 + 24) * 4], 24 * 4, &twoColours.rgba[(y * 48 + 24) * 4]);
    }
    const icon::Cells cells = icon::CellsOf(twoColours);
    const icon::Fingerprint listed = icon::FingerprintOf(PlainFolder(48));
    EXPECT_FALSE(icon::MatchesRelitColour(listed, icon::ColourOf(cells)));
    EXPECT_TRUE(icon::MatchesRelitColour(listed, icon::ColourOf(icon::CellsOf(red))));
    EXPECT_FALSE(list.FirstRelitMatch(cells));
}

// A figure's average luma over its cover, and the averages it is relit to:
// all but the one it lies near already.
TEST(RelitTest, RelightsToTheAveragesItIsNotNear) {
    icon::Image square;
    square.width = square.height = 32;
    square.rgba.assign(32 * 32 * 4, 0);
    for (size_t i = 0; i < square.rgba.size(); i += 4) {
        square.rgba[i] = square.rgba[i + 1] = square.rgba[i + 2] = 100;
        square.rgba[i + 3] = 255;
    }
    const icon::Cells cells = icon::CellsOf(square);
    ASSERT_TRUE(icon::FigureLuma(cells));
    EXPECT_NEAR(static_cast<double>(*icon::FigureLuma(cells)), 100.0, 1.0);
    // 96 lies within kMinRelitShift of 100.
    EXPECT_EQ(icon::RelitProbesOf(cells).count, icon::kRelitAverages.size() - 1);
    for (size_t p = 0; p < icon::RelitProbesOf(cells).count; ++p) {
        EXPECT_EQ(icon::RelitProbesOf(cells).probes[p].print.colour, icon::ColourOf(cells));
    }
}

// A one-pixel outline covers too little of its square to be relit.
TEST(RelitTest, AFaintFigureIsNotRelit) {
    icon::Image outline;
    outline.width = outline.height = 48;
    outline.rgba.assign(48 * 48 * 4, 0);
    for (uint32_t i = 0; i < 48; ++i) {
        for (const uint32_t at : {i, 47 * 48 + i, i * 48, i * 48 + 47}) {
            outline.rgba[at * 4] = 200;
            outline.rgba[at * 4 + 3] = 255;
        }
    }
    const icon::Cells cells = icon::CellsOf(outline);
    EXPECT_FALSE(icon::FigureLuma(cells));
    EXPECT_EQ(icon::RelitProbesOf(cells).count, 0u);
}

}  // namespace
}  // namespace vorn::test
