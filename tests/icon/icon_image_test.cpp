// Decoding of bitmap and PNG icon images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "icon_check.h"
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
    EXPECT_EQ(icon::FingerprintOf(*fromBitmap), icon::FingerprintOf(*fromPng));
    // The header says the size the decoding gives.
    for (const std::string* bytes : {&bitmap->bytes, &png.bytes}) {
        const std::optional<icon::ImageSize> size = icon::PeekIconImage(View(*bytes));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapDepthTest,
                         ::testing::Values(DepthCase{1, 2, 16, 16}, DepthCase{1, 2, 21, 19},
                                           DepthCase{4, 16, 13, 32}, DepthCase{4, 16, 7, 3},
                                           DepthCase{8, 16, 33, 17}, DepthCase{8, 16, 9, 1},
                                           DepthCase{24, 16, 31, 30}, DepthCase{32, 16, 48, 48},
                                           DepthCase{32, 16, 31, 7}));

// A drawing with soft edges (partial alpha) in a 32-bit bitmap and in PNG.
TEST(IconImageTest, DrawingGivesOneFingerprintAsBitmapAndAsPng) {
    const Image drawing = icon::DrawDocumentIcon(48);
    const std::optional<icon::Fingerprint> bitmap =
        FingerprintOfImageBytes(icon::EncodeBitmapIconImage(drawing, 32)->bytes);
    const std::optional<icon::Fingerprint> png =
        FingerprintOfImageBytes(icon::EncodePngIconImage(drawing).bytes);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(png);
    EXPECT_EQ(*bitmap, *png);
    EXPECT_EQ(*png, icon::FingerprintOf(drawing));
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

// A palette may hold fewer colours than the depth can name: an index past
// it shows black. A masked pixel keeps its colour and shows nothing.
TEST(IconImageTest, IndexPastAShortPaletteShowsBlack) {
    // 8 bits, 4 x 1, two palette entries (blue, green, red, reserved).
    std::string bytes(40, '\0');
    Put32(bytes, 0, 40);
    Put32(bytes, 4, 4);
    Put32(bytes, 8, 2);  // the colour rows and the mask rows
    bytes[12] = 1;       // planes
    bytes[14] = 8;       // bits a pixel
    Put32(bytes, 32, 2);
    bytes += std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);  // red, green
    bytes += std::string("\x00\x01\x02\xff", 4);                  // the pixels' indices
    bytes += std::string("\x20\x00\x00\x00", 4);                  // the third is masked
    const std::optional<Image> decoded = DecodeIconImage(View(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255,  //
                                                   0, 0, 0, 0, 0, 0, 0, 255}));
}

struct BadBitmap {
    const char* name;
    std::function<void(std::string&)> spoil;
    bool headerSays = true;  // the header alone shows the fault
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
    // What the header alone shows is refused by the peek too.
    if (GetParam().headerSays) {
        EXPECT_FALSE(icon::PeekIconImage(View(bytes)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBitmapTest,
    ::testing::Values(
        BadBitmap{"HeaderTooSmall", [](std::string& b) { Put32(b, 0, 39); }},
        BadBitmap{"HeaderPastTheEnd", [](std::string& b) { Put32(b, 0, 0xFFFFFFF0u); }, false},
        BadBitmap{"ZeroWidth", [](std::string& b) { Put32(b, 4, 0); }},
        BadBitmap{"NegativeWidth", [](std::string& b) { Put32(b, 4, 0xFFFFFFF0u); }},
        BadBitmap{"TopDownHeight", [](std::string& b) { Put32(b, 8, 0xFFFFFFE0u); }},
        BadBitmap{"NoRowAfterHalving", [](std::string& b) { Put32(b, 8, 1); }},
        BadBitmap{"HugeWidth", [](std::string& b) { Put32(b, 4, 0x7FFFFFFF); }},
        BadBitmap{"WiderThanTheCap", [](std::string& b) { Put32(b, 4, 1025); }},
        BadBitmap{"UnknownDepth", [](std::string& b) { b[14] = 12; }},
        BadBitmap{"TwoBits", [](std::string& b) { b[14] = 2; }},
        BadBitmap{"MasksOnEightBits", [](std::string& b) { Put32(b, 16, 3); }},
        BadBitmap{"Compressed", [](std::string& b) { Put32(b, 16, 1); }},
        BadBitmap{"MorePaletteThanDepth", [](std::string& b) { Put32(b, 32, 257); }, false},
        BadBitmap{"MaskCutShort", [](std::string& b) { b.pop_back(); }, false},
        BadBitmap{"OnlyTheHeader", [](std::string& b) { b.resize(40); }, false},
        BadBitmap{"HeaderCutShort", [](std::string& b) { b.resize(36); }, false}));

using icon::BitmapForm;
using icon::BitmapHeaderKind;
using icon::ChannelMasks;

BitmapForm Form(uint16_t bits, BitmapHeaderKind header = BitmapHeaderKind::kInfo,
                std::optional<ChannelMasks> masks = std::nullopt, uint32_t colorsUsed = 0) {
    BitmapForm form;
    form.bitCount = bits;
    form.header = header;
    form.masks = masks;
    form.colorsUsed = colorsUsed;
    return form;
}

constexpr ChannelMasks kBgra{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr ChannelMasks kBgr{0xFF0000, 0xFF00, 0xFF, 0};
constexpr ChannelMasks kRgba{0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr ChannelMasks kTenBits{0x3FF00000, 0xFFC00, 0x3FF, 0};
constexpr ChannelMasks kFiveSixFive{0xF800, 0x07E0, 0x001F, 0};
constexpr ChannelMasks kFourEach{0x0F00, 0x00F0, 0x000F, 0xF000};

struct FormCase {
    const char* name;
    BitmapForm form;
    int tolerance;  // of a visible channel: the fewer bits, the more
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// The same alpha everywhere, and within `tolerance` wherever a pixel shows.
bool NearVisiblePixels(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        return false;
    }
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        if (a.rgba[i + 3] != b.rgba[i + 3]) {
            return false;
        }
        for (size_t c = 0; a.rgba[i + 3] != 0 && c < 3; ++c) {
            if (std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]}) > tolerance) {
                return false;
            }
        }
    }
    return true;
}

class BitmapFormTest : public ::testing::TestWithParam<FormCase> {};

// Forms Windows shows and encoders write besides the plain ones: 16 bits,
// channels given by masks (BI_BITFIELDS) after the header or inside a V4 or
// V5 one, a colour table before true-colour pixels, the old core header.
// Each shows the picture (to the precision of its channels) at the size its
// header states, and a fingerprint matching the PNG's; with 8 bits a channel
// or more, the same fingerprint.
TEST_P(BitmapFormTest, ShowsThePicture) {
    const FormCase& c = GetParam();
    const Image picture = Blocks(23, 21, c.form.bitCount == 1 ? 2 : 16);
    const std::optional<icon::IconImageBytes> bitmap = icon::EncodeBitmapIconImage(picture, c.form);
    ASSERT_TRUE(bitmap);
    const std::optional<Image> decoded = DecodeIconImage(View(bitmap->bytes));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(NearVisiblePixels(*decoded, picture, c.tolerance));
    const std::optional<icon::ImageSize> size = icon::PeekIconImage(View(bitmap->bytes));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, picture.width);
    EXPECT_EQ(size->height, picture.height);
    const icon::Fingerprint png = icon::FingerprintOf(picture);
    if (c.tolerance == 0) {
        EXPECT_EQ(icon::FingerprintOf(*decoded), png);
    } else {
        EXPECT_TRUE(icon::Matches(png, icon::ProbeOf(*decoded)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BitmapFormTest,
    ::testing::Values(
        FormCase{"Sixteen555", Form(16), 4},
        FormCase{"Sixteen565", Form(16, BitmapHeaderKind::kInfo, kFiveSixFive), 4},
        FormCase{"Sixteen4444InV5", Form(16, BitmapHeaderKind::kV5, kFourEach), 9},
        FormCase{"ThirtyTwoMasksNoAlpha", Form(32, BitmapHeaderKind::kInfo, kBgr), 0},
        FormCase{"ThirtyTwoTenBits", Form(32, BitmapHeaderKind::kInfo, kTenBits), 0},
        FormCase{"ThirtyTwoMasksInV4", Form(32, BitmapHeaderKind::kV4, kBgra), 0},
        FormCase{"ThirtyTwoRgbaInV5", Form(32, BitmapHeaderKind::kV5, kRgba), 0},
        FormCase{"ThirtyTwoPlainInV5", Form(32, BitmapHeaderKind::kV5), 0},
        FormCase{"TwentyFourWithColourTable", Form(24, BitmapHeaderKind::kInfo, {}, 3), 0},
        FormCase{"ThirtyTwoWithColourTable", Form(32, BitmapHeaderKind::kInfo, {}, 256), 0},
        FormCase{"SixteenWithColourTable", Form(16, BitmapHeaderKind::kInfo, {}, 16), 4},
        FormCase{"CoreOneBit", Form(1, BitmapHeaderKind::kCore), 0},
        FormCase{"CoreFourBits", Form(4, BitmapHeaderKind::kCore), 0},
        FormCase{"CoreEightBits", Form(8, BitmapHeaderKind::kCore), 0},
        FormCase{"CoreTwentyFourBits", Form(24, BitmapHeaderKind::kCore), 0}));

// The channels lie where the masks say, scaled to 0 to 255: 5-6-5 and
// 5-5-5 (whose top bit is unused), one row of four pixels.
TEST(IconImageTest, SixteenBitChannelsAreWhereTheMasksSay) {
    struct Case {
        std::optional<ChannelMasks> masks;
        uint16_t pixels[4];
        std::vector<uint8_t> rgba;
    };
    const Case cases[] = {
        {kFiveSixFive,
         {0xF800, 0x07E0, 0x001F, 0x8410},
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 132, 130, 132, 255}},
        {std::nullopt,
         {0x7C00, 0x03E0, 0x801F, 0x8000},
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Image blank;
        blank.width = 4;
        blank.height = 1;
        blank.rgba.assign(16, 255);
        std::string bytes =
            icon::EncodeBitmapIconImage(blank, Form(16, BitmapHeaderKind::kInfo, c.masks))->bytes;
        const size_t pixelsAt = bytes.size() - 4 - 8;  // then the mask's row
        for (size_t i = 0; i < 4; ++i) {
            bytes[pixelsAt + 2 * i] = static_cast<char>(c.pixels[i] & 0xFF);
            bytes[pixelsAt + 2 * i + 1] = static_cast<char>(c.pixels[i] >> 8);
        }
        const std::optional<Image> decoded = DecodeIconImage(View(bytes));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->rgba, c.rgba);
    }
}

// A 40-byte header has no alpha mask: whatever the unused byte holds, the
// AND mask decides what shows. An alpha mask whose bits are all zero gives
// way to the AND mask too, as 32 bits without masks do.
TEST(IconImageTest, MasksWithoutAlphaUseTheAndMask) {
    const Image picture = Blocks(16, 16, 4);
    struct Case {
        BitmapForm form;
        uint8_t unused;
    };
    for (const Case& c : {Case{Form(32, BitmapHeaderKind::kInfo, kBgr), 0x80},
                          Case{Form(32, BitmapHeaderKind::kV5, kBgra), 0}}) {
        std::string bytes = icon::EncodeBitmapIconImage(picture, c.form)->bytes;
        const size_t colours = bytes.size() - 16 * 4 - 16 * 16 * 4;
        for (size_t at = colours + 3; at < colours + 16 * 16 * 4; at += 4) {
            bytes[at] = static_cast<char>(c.unused);
        }
        const std::optional<Image> decoded = DecodeIconImage(View(bytes));
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(SameVisiblePixels(*decoded, picture));
    }
}

struct BadForm {
    const char* name;
    BitmapForm form;
    std::function<void(std::string&)> spoil;
    bool headerSays = true;
};

void PrintTo(const BadForm& c, std::ostream* os) {
    *os << c.name;
}

class BadFormTest : public ::testing::TestWithParam<BadForm> {};

// Masks that are not one run of bits each, that overlap or leave the pixel,
// masks where no header places them, and a colour table past the end.
TEST_P(BadFormTest, IsNotDecoded) {
    std::string bytes = icon::EncodeBitmapIconImage(Blocks(16, 16, 16), GetParam().form)->bytes;
    ASSERT_TRUE(DecodeIconImage(View(bytes)));
    GetParam().spoil(bytes);
    EXPECT_FALSE(DecodeIconImage(View(bytes)));
    if (GetParam().headerSays) {
        EXPECT_FALSE(icon::PeekIconImage(View(bytes)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFormTest,
    ::testing::Values(BadForm{"RedInTwoRuns", Form(32, BitmapHeaderKind::kInfo, kBgr),
                              [](std::string& b) { Put32(b, 40, 0xF0F00000u); }},
                      BadForm{"NoBlue", Form(32, BitmapHeaderKind::kInfo, kBgr),
                              [](std::string& b) { Put32(b, 48, 0); }},
                      BadForm{"RedOverGreen", Form(32, BitmapHeaderKind::kInfo, kBgr),
                              [](std::string& b) { Put32(b, 40, 0xFFF000u); }},
                      BadForm{"AlphaOverRed", Form(32, BitmapHeaderKind::kV5, kBgra),
                              [](std::string& b) { Put32(b, 52, 0xFFFF0000u); }},
                      BadForm{"AlphaInTwoRuns", Form(32, BitmapHeaderKind::kV5, kBgra),
                              [](std::string& b) { Put32(b, 52, 0x81000000u); }},
                      BadForm{"MaskOutsideSixteenBits",
                              Form(16, BitmapHeaderKind::kInfo, kFiveSixFive),
                              [](std::string& b) { Put32(b, 40, 0x1F800u); }},
                      BadForm{"MasksOnTwentyFourBits", Form(32, BitmapHeaderKind::kInfo, kBgr),
                              [](std::string& b) { b[14] = 24; }},
                      BadForm{"MasksAfterAnUndocumentedHeader",
                              Form(32, BitmapHeaderKind::kInfo, kBgr),
                              [](std::string& b) { Put32(b, 0, 52); }},
                      BadForm{"ColourTableBesideMasks", Form(32, BitmapHeaderKind::kInfo, kBgr),
                              [](std::string& b) { Put32(b, 32, 1); }},
                      BadForm{"AlphaBitFields", Form(32, BitmapHeaderKind::kV5, kBgra),
                              [](std::string& b) { Put32(b, 16, 6); }},
                      BadForm{"ColourTablePastTheEnd", Form(24),
                              [](std::string& b) { Put32(b, 32, 0x40000000u); }, false},
                      BadForm{"CoreSixteenBits", Form(8, BitmapHeaderKind::kCore),
                              [](std::string& b) { b[10] = 16; }},
                      BadForm{"CoreCutShort", Form(8, BitmapHeaderKind::kCore),
                              [](std::string& b) { b.pop_back(); }, false}));

// An executable whose decoy images are all in the forms above is flagged.
TEST(IconImageTest, DecoyInOtherBitmapFormsIsFlagged) {
    const icon::IconList list = ListOf({icon::Drawing::kDocument});
    const auto encoded = [](uint32_t size, const BitmapForm& form) {
        return *icon::EncodeBitmapIconImage(icon::Draw(icon::Drawing::kDocument, size), form);
    };
    for (const BitmapForm& form :
         {Form(16), Form(16, BitmapHeaderKind::kInfo, kFiveSixFive),
          Form(32, BitmapHeaderKind::kV5, kBgra), Form(32, BitmapHeaderKind::kInfo, kBgr),
          Form(8, BitmapHeaderKind::kCore)}) {
        const std::vector<icon::IconImageBytes> images = {encoded(32, form), encoded(48, form)};
        EXPECT_TRUE(icon::ShowsListedIcon(list, View(Executable(images)))) << form.bitCount;
    }
}

TEST(IconImageTest, PngLargerThanTheCapIsNotDecoded) {
    Image wide;
    wide.width = icon::kMaxIconSide + 1;
    wide.height = 1;
    wide.rgba.assign(size_t{wide.width} * 4, 0xFF);
    EXPECT_FALSE(DecodeIconImage(View(icon::EncodePngIconImage(wide).bytes)));
    EXPECT_FALSE(icon::PeekIconImage(View(icon::EncodePngIconImage(wide).bytes)));

    wide.width = icon::kMaxIconSide;
    wide.rgba.resize(size_t{wide.width} * 4);
    EXPECT_TRUE(DecodeIconImage(View(icon::EncodePngIconImage(wide).bytes)));
    EXPECT_EQ(icon::PeekIconImage(View(icon::EncodePngIconImage(wide).bytes))->width,
              icon::kMaxIconSide);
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

// A 48x48 PNG found by fuzzing: its filters refer to bytes the decoder's
// buffers never receive. Before the decoder's buffers started zeroed, each
// decoding showed whatever the heap held there.
std::string PngReadingUnfilledBytes() {
    const char* hex =
        "89504e470d0a1a0a0000000d49484452000000300000003008060000005702f987000001ff494441"
        "54785e631805031c028c84ec4f4829e807aa31a0a13b2f2c9833a1905cf35988d00872bc030d3de0"
        "000c2401a02712c9b18385584df367f753d50f376ede61e8ec990a333301e80906723cc134d09998"
        "9d9d1dd913f34975cf807bc0d5cd95415454946c4f0c8a18080a0922db1303ee0150d0839211b99e"
        "18141ea0c41383c603e47a8265a04ba143070f31209544d89c032a6217028bd803d82407cc035c5c"
        "9c0c1aea2a58c38f879b834158889fe1cd9b770c6fdebec31bc603e60139596986f2926cbc8edbb8"
        "7927c3864d3bf0aa195479809ce43cea81812e04867c0c5094899d0a4e327cfef6872a915014aec8"
        "10e92c45b25914c500b51c0f72f5976f7fc90a088a626069ad01c3e7efd4890135196efa7b404d96"
        "9b6134135318021425a19269d719be7cff4b95480065607b032192cda2c803072fbca35a0a3256e3"
        "67a0bb0740451fb9a507bacfc9713cc80c8a62809c729bda997e64d7c4cbf73e63a0661222a758a6"
        "2809f5adbc4fd51441770f80321eb58a51722b458a62a0274b73b4266618c89af8d6e3af546dccf1"
        "72b1d0b7268e6ebe40b52494e62bc790ea2b4bb27914d503e484182e17088fce6c15181465e27d13"
        "cc473331a52130daa927a55f0cca33d44e7674edd45373100096f4e8daa9e7e5a4fe502c45268e76"
        "eaa95008131d0389a9850c831110e3810b83c0e11f1846c1200d01009143850f1f94bf9f00000000"
        "49454e44ae426082";
    std::string bytes;
    for (size_t i = 0; hex[i] != '\0'; i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
    }
    return bytes;
}

TEST(PngDecodingTest, DamagedImageDecodesTheSameWhateverTheHeapHeld) {
    const std::string png = PngReadingUnfilledBytes();
    std::optional<std::vector<uint8_t>> first;
    for (const char scribble : {'\x00', '\x5a', '\xff'}) {
        // Leave a recognisable pattern in freed blocks of the decoder's sizes.
        for (size_t size : {48u * 48u * 4u, 48u * 49u * 4u, 16384u, 32768u}) {
            std::vector<char> block(size, scribble);
            ASSERT_EQ(block.back(), scribble);
        }
        const std::optional<Image> decoded = DecodeIconImage(View(png));
        if (!first) {
            first = decoded ? decoded->rgba : std::vector<uint8_t>{};
        } else {
            EXPECT_EQ(decoded ? decoded->rgba : std::vector<uint8_t>{}, *first);
        }
    }
}

}  // namespace
}  // namespace vorn::test
