// Decoding of bitmap and PNG icon images.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_fixtures.h"
#include "icon_image.h"

namespace vorn::test {
namespace {

using icon::DecodeIconImage;
using icon::Image;

struct DepthCase {
    uint16_t bitCount;
    uint32_t colours;
    uint32_t width;
    uint32_t height;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.bitCount << "-bit " << c.width << "x" << c.height;
}

class BitmapDepthTest : public ::testing::TestWithParam<DepthCase> {};

// Each depth, at sizes whose rows need padding, shows the same pixels as
// the PNG of the same picture, and so gives the same fingerprint.
TEST_P(BitmapDepthTest, MatchesThePngOfTheSamePicture) {
    const DepthCase& c = GetParam();
    const Image picture = Blocks(c.width, c.height, c.colours);
    const std::optional<icon::IconImageBytes> bitmap =
        icon::EncodeBitmapIconImage(picture, c.bitCount);
    ASSERT_TRUE(bitmap);
    const icon::IconImageBytes png = icon::EncodePngIconImage(picture);

    const std::optional<Image> fromBitmap = DecodeIconImage(View(bitmap->bytes));
    const std::optional<Image> fromPng = DecodeIconImage(View(png.bytes));
    ASSERT_TRUE(fromBitmap);
    ASSERT_TRUE(fromPng);
    EXPECT_TRUE(SameVisiblePixels(*fromBitmap, picture));
    EXPECT_TRUE(SameVisiblePixels(*fromPng, picture));
    EXPECT_EQ(icon::IconFingerprint(*fromBitmap), icon::IconFingerprint(*fromPng));
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapDepthTest,
                         ::testing::Values(DepthCase{1, 2, 16, 16}, DepthCase{1, 2, 21, 19},
                                           DepthCase{4, 16, 13, 32}, DepthCase{8, 16, 33, 17},
                                           DepthCase{24, 16, 31, 30}, DepthCase{32, 16, 48, 48}));

// A drawing with soft edges (partial alpha) in a 32-bit bitmap and in PNG.
TEST(IconImageTest, DrawingGivesOneFingerprintAsBitmapAndAsPng) {
    const Image drawing = icon::DrawDocumentIcon(48);
    const std::optional<uint64_t> bitmap =
        FingerprintOfImageBytes(icon::EncodeBitmapIconImage(drawing, 32)->bytes);
    const std::optional<uint64_t> png =
        FingerprintOfImageBytes(icon::EncodePngIconImage(drawing).bytes);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(png);
    EXPECT_EQ(*bitmap, *png);
    EXPECT_EQ(*png, icon::IconFingerprint(drawing));
}

// Images made for older systems carry 32 bits with no alpha: the mask
// decides what shows.
TEST(IconImageTest, ThirtyTwoBitsWithoutAlphaUseTheMask) {
    const Image picture = Blocks(16, 16, 4);
    std::string bytes = icon::EncodeBitmapIconImage(picture, 32)->bytes;
    for (size_t at = 40 + 3; at < 40 + 16 * 16 * 4; at += 4) {
        bytes[at] = 0;
    }
    const std::optional<Image> decoded = DecodeIconImage(View(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(SameVisiblePixels(*decoded, picture));
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

struct BadBitmap {
    const char* name;
    std::function<void(std::string&)> spoil;
};

void PrintTo(const BadBitmap& c, std::ostream* os) {
    *os << c.name;
}

class BadBitmapTest : public ::testing::TestWithParam<BadBitmap> {};

// An 8-bit 16 x 16 image: header 40, palette 1024, colours 256, mask 64.
TEST_P(BadBitmapTest, IsNotDecoded) {
    std::string bytes = icon::EncodeBitmapIconImage(Blocks(16, 16, 16), 8)->bytes;
    ASSERT_TRUE(DecodeIconImage(View(bytes)));
    GetParam().spoil(bytes);
    EXPECT_FALSE(DecodeIconImage(View(bytes)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBitmapTest,
    ::testing::Values(BadBitmap{"HeaderTooSmall", [](std::string& b) { Put32(b, 0, 39); }},
                      BadBitmap{"HeaderPastTheEnd",
                                [](std::string& b) { Put32(b, 0, 0xFFFFFFF0u); }},
                      BadBitmap{"ZeroWidth", [](std::string& b) { Put32(b, 4, 0); }},
                      BadBitmap{"NegativeWidth", [](std::string& b) { Put32(b, 4, 0xFFFFFFF0u); }},
                      BadBitmap{"TopDownHeight", [](std::string& b) { Put32(b, 8, 0xFFFFFFE0u); }},
                      BadBitmap{"NoRowAfterHalving", [](std::string& b) { Put32(b, 8, 1); }},
                      BadBitmap{"HugeWidth", [](std::string& b) { Put32(b, 4, 0x7FFFFFFF); }},
                      BadBitmap{"WiderThanTheCap", [](std::string& b) { Put32(b, 4, 1025); }},
                      BadBitmap{"SixteenBits", [](std::string& b) { b[14] = 16; }},
                      BadBitmap{"Compressed", [](std::string& b) { Put32(b, 16, 1); }},
                      BadBitmap{"MorePaletteThanDepth", [](std::string& b) { Put32(b, 32, 257); }},
                      BadBitmap{"MaskCutShort", [](std::string& b) { b.pop_back(); }},
                      BadBitmap{"OnlyTheHeader", [](std::string& b) { b.resize(40); }},
                      BadBitmap{"HeaderCutShort", [](std::string& b) { b.resize(36); }}));

TEST(IconImageTest, PngLargerThanTheCapIsNotDecoded) {
    Image wide;
    wide.width = icon::kMaxIconSide + 1;
    wide.height = 1;
    wide.rgba.assign(size_t{wide.width} * 4, 0xFF);
    EXPECT_FALSE(DecodeIconImage(View(icon::EncodePngIconImage(wide).bytes)));

    wide.width = icon::kMaxIconSide;
    wide.rgba.resize(size_t{wide.width} * 4);
    EXPECT_TRUE(DecodeIconImage(View(icon::EncodePngIconImage(wide).bytes)));
}

// Every prefix of a PNG image that lacks part of its pixel data fails;
// none reads outside.
TEST(IconImageTest, TruncatedPngIsNotDecoded) {
    const std::string png = icon::EncodePngIconImage(icon::DrawFolderIcon(32)).bytes;
    // The file ends with the 12-byte IEND chunk.
    for (size_t length = 0; length + 12 < png.size(); ++length) {
        const std::string prefix = png.substr(0, length);
        EXPECT_FALSE(DecodeIconImage(View(prefix))) << "length " << length;
    }
}

}  // namespace
}  // namespace vorn::test
