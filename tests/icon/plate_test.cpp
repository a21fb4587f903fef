// Icons laid on a plate: found, and the drawing given back without it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_transforms.h"
#include "plate.h"

namespace vorn::test {
namespace {

using icon::Draw;
using icon::Drawing;

// The image over an opaque square of one colour filling the canvas.
icon::Image OnSquare(icon::Image image, uint8_t r, uint8_t g, uint8_t b) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const uint32_t a = image.rgba[i + 3];
        const uint8_t plate[3] = {r, g, b};
        for (size_t c = 0; c < 3; ++c) {
            image.rgba[i + c] =
                static_cast<uint8_t>((image.rgba[i + c] * a + plate[c] * (255 - a) + 127) / 255);
        }
        image.rgba[i + 3] = 255;
    }
    return image;
}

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
    EXPECT_FALSE(icon::Matches(drawn, icon::FingerprintOf(onPlate)));
    const std::optional<icon::Image> bare = icon::WithoutPlate(onPlate);
    ASSERT_TRUE(bare);
    // The corner, plate before, is transparent now.
    EXPECT_EQ(bare->rgba[(size_t{bare->width} * (bare->height / 2) + 1) * 4 + 3], 0);
    EXPECT_TRUE(icon::Matches(drawn, icon::FingerprintOf(*bare)));
    EXPECT_EQ(icon::ProbeFingerprints(onPlate).size(), 2u);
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
                  [](const icon::Image& i) { return OnSquare(i, 20, 20, 20); }, 32},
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
// rim at all.
TEST(PlateTest, NoneWhereThereIsNone) {
    icon::Image empty;
    empty.width = empty.height = 16;
    empty.rgba.assign(16 * 16 * 4, 0);
    const icon::Image images[] = {Draw(Drawing::kDocument, 48), Draw(Drawing::kFolder, 48),
                                  Draw(Drawing::kApplication, 48), Blocks(32, 32, 16), empty};
    for (const icon::Image& image : images) {
        EXPECT_FALSE(icon::WithoutPlate(image));
        EXPECT_EQ(icon::ProbeFingerprints(image).size(), 1u);
    }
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
