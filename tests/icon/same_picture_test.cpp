// Which palette images show the true-colour image of their size quantized
// (and are answered for by it), and which show a picture of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_fixtures.h"
#include "icon_image.h"
#include "icon_transforms.h"
#include "same_picture.h"

namespace vorn::test {
namespace {

using icon::Drawing;

icon::Image Solid(uint32_t side, uint8_t red, uint8_t green, uint8_t blue) {
    icon::Image image;
    image.width = image.height = side;
    for (uint32_t i = 0; i < side * side; ++i) {
        image.rgba.insert(image.rgba.end(), {red, green, blue, 255});
    }
    return image;
}

// `image` with the square from `from` to `to` (each side) in this colour.
icon::Image WithSquare(icon::Image image, uint32_t from, uint32_t to, uint8_t red, uint8_t green,
                       uint8_t blue) {
    for (uint32_t y = from; y < to; ++y) {
        for (uint32_t x = from; x < to; ++x) {
            uint8_t* pixel = &image.rgba[(size_t{y} * image.width + x) * 4];
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
            pixel[3] = 255;
        }
    }
    return image;
}

// `count` visible pixels of a row after another, from the middle, in this
// colour.
icon::Image WithPixels(icon::Image image, uint32_t count, uint8_t red, uint8_t green,
                       uint8_t blue) {
    size_t at = image.rgba.size() / 8 * 4;
    for (uint32_t done = 0; done < count; at = (at + 4) % image.rgba.size()) {
        if (image.rgba[at + 3] != 0) {
            image.rgba[at] = red;
            image.rgba[at + 1] = green;
            image.rgba[at + 2] = blue;
            ++done;
        }
    }
    return image;
}

icon::Image Application(uint32_t size = 32) {
    return icon::Draw(Drawing::kApplication, size);
}

struct PictureCase {
    const char* name;
    std::function<icon::Image()> palette;  // stored at `bits` bits a pixel
    uint16_t bits;
    std::function<icon::Image()> trueColour;
    bool same;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class QuantizedPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(QuantizedPictureTest, IsTheTrueColourImageQuantized) {
    const PictureCase& c = GetParam();
    const std::string bytes = Bitmap(c.palette(), c.bits).bytes;
    icon::DecodedPixels decoded;
    const std::optional<icon::ImageView> palette = decoded.Decode(View(bytes));
    ASSERT_TRUE(palette.has_value());
    const icon::Image trueColour = c.trueColour();
    EXPECT_EQ(icon::ShowsQuantizedPicture(*palette, decoded.Palette(), decoded.PaletteEntries(),
                                          trueColour),
              c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantizedPictureTest,
    ::testing::Values(
        PictureCase{"FourBits", [] { return icon::InSixteenColours(Application()); }, 4,
                    [] { return Application(); }, true},
        PictureCase{"EightBits", [] { return icon::Posterized(Application(), 6); }, 8,
                    [] { return Application(); }, true},
        PictureCase{"FourBitsOfAnotherDrawing",
                    [] { return icon::InSixteenColours(icon::Draw(Drawing::kDocument, 32)); }, 4,
                    [] { return Application(); }, false},
        PictureCase{"EightBitsOfAnotherDrawing",
                    [] { return icon::Posterized(icon::Draw(Drawing::kDocument, 32), 6); }, 8,
                    [] { return Application(); }, false},
        PictureCase{"OtherSize", [] { return icon::InSixteenColours(Application(16)); }, 4,
                    [] { return Application(); }, false},
        // A few pixels of another colour, as dithering moves them: 10 of
        // some 600 visible ones; 40 are more than one in kDifferingShare.
        PictureCase{
            "AFewPixelsMoved",
            [] { return WithPixels(icon::InSixteenColours(Application()), 10, 255, 0, 255); }, 4,
            [] { return Application(); }, true},
        PictureCase{
            "ManyPixelsMoved",
            [] { return WithPixels(icon::InSixteenColours(Application()), 40, 255, 0, 255); }, 4,
            [] { return Application(); }, false},
        PictureCase{"EightBitPixelsMoved",
                    [] { return WithPixels(icon::Posterized(Application(), 6), 40, 255, 0, 255); },
                    8, [] { return Application(); }, false},
        // The mask shows the whole canvas, transparent pixels black.
        PictureCase{"MaskShowsMore",
                    [] {
                        icon::Image image = icon::InSixteenColours(Application());
                        for (size_t i = 3; i < image.rgba.size(); i += 4) {
                            image.rgba[i] = 255;
                        }
                        return image;
                    },
                    4, [] { return Application(); }, false},
        // One colour for the whole square: near its blue, the nearest of
        // the palette (white and black); far from it, no quantization but
        // another colour.
        PictureCase{"OneColourNearThePicture", [] { return Solid(32, 255, 255, 255); }, 4,
                    [] { return Solid(32, 200, 200, 255); }, true},
        PictureCase{"OneColourFarFromThePicture", [] { return Solid(32, 255, 255, 255); }, 4,
                    [] { return Solid(32, 128, 128, 255); }, false},
        // The drawing's colours exchanged among themselves: each the nearest
        // of the palette to another colour than its own.
        PictureCase{"ColoursExchanged",
                    [] { return WithSquare(Solid(32, 40, 60, 200), 8, 24, 200, 30, 30); }, 4,
                    [] { return WithSquare(Solid(32, 200, 30, 30), 8, 24, 40, 60, 200); }, false},
        // A square hidden in a grey one by two levels of blue, shown by a
        // palette whose middle lies between them: every pixel is the nearest
        // of the palette, but the palette image's square has no edge in the
        // true-colour image. In 8 bits, the same square within
        // kPaletteStepBound.
        PictureCase{"PictureHiddenByThePalette",
                    [] { return WithSquare(Solid(32, 100, 100, 40), 8, 24, 100, 100, 162); }, 4,
                    [] { return WithSquare(Solid(32, 100, 100, 100), 8, 24, 100, 100, 102); },
                    false},
        PictureCase{"PictureHiddenWithinTheStep",
                    [] { return WithSquare(Solid(32, 100, 100, 76), 8, 24, 100, 100, 126); }, 8,
                    [] { return WithSquare(Solid(32, 100, 100, 100), 8, 24, 100, 100, 102); },
                    false},
        // The same squares where the true-colour image shows them.
        PictureCase{"SquareShownInBoth",
                    [] { return WithSquare(Solid(32, 100, 100, 40), 8, 24, 100, 100, 162); }, 4,
                    [] { return WithSquare(Solid(32, 100, 100, 100), 8, 24, 100, 100, 140); },
                    true},
        PictureCase{"SquareShownInBothWithinTheStep",
                    [] { return WithSquare(Solid(32, 100, 100, 76), 8, 24, 100, 100, 126); }, 8,
                    [] { return WithSquare(Solid(32, 100, 100, 100), 8, 24, 100, 100, 140); },
                    true}));

}  // namespace
}  // namespace vorn::test
