// Which palette images show the true-colour image of their size quantized
// (and are answered for by it), and which show a picture of their own.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

// Every usable path of counting (plain, SSE2, AVX2) counts what the plain
// one counts, which gives `same`.
void ExpectEveryWayCountsAlike(const icon::ImageView& palette, const uint8_t (*colours)[4],
                               size_t entries, const icon::ImageView& trueColour, bool same) {
    const icon::PictureCounts plain =
        icon::CountPicturePixels(icon::PixelPath::kPlain, palette, colours, entries, trueColour);
    EXPECT_EQ(icon::ShowsSamePicture(plain), same);
    const struct {
        const char* name;
        icon::PixelPath path;
    } ways[] = {{"SSE2", icon::PixelPath::kSse2}, {"AVX2", icon::PixelPath::kAvx2}};
    for (const auto& way : ways) {
        if (!icon::IsUsable(way.path)) {
            continue;
        }
        const icon::PictureCounts counts =
            icon::CountPicturePixels(way.path, palette, colours, entries, trueColour);
        EXPECT_EQ(counts.shown, plain.shown) << way.name;
        EXPECT_EQ(counts.differing, plain.differing) << way.name;
    }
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
    // Images of different sizes are not counted.
    if (palette->width == trueColour.width && palette->height == trueColour.height) {
        ExpectEveryWayCountsAlike(*palette, decoded.Palette(), decoded.PaletteEntries(), trueColour,
                                  c.same);
    }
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

// A palette image given as its pixels and its palette, beside a true-colour
// image, to be counted by every way alike.
struct CountedPair {
    icon::Image palette;
    std::vector<std::array<uint8_t, 4>> colours;
    icon::Image trueColour;
    bool same;
};

const uint8_t (*ColoursOf(const CountedPair& pair))[4] {
    return reinterpret_cast<const uint8_t(*)[4]>(pair.colours.data());
}

icon::Image Blank(uint32_t width, uint32_t height) {
    icon::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t{width} * height * 4, 0);
    return image;
}

uint8_t* PixelAt(icon::Image& image, uint32_t x, uint32_t y) {
    return &image.rgba[(size_t{y} * image.width + x) * 4];
}

void Paint(uint8_t* pixel, const std::array<uint8_t, 4>& colour) {
    std::copy(colour.begin(), colour.end(), pixel);
}

// A true-colour image whose neighbours all differ by more than kFlatStep
// (red 200 and 205 as a chessboard, near the palette's silver), shown as
// silver, but for the first `wrong` pixels (white, not the nearest), of a
// square `side` wide whose lower `hidden` rows show in neither image.
CountedPair Chessboard(uint32_t side, uint32_t wrong, uint32_t hidden) {
    CountedPair pair{
        Blank(side, side), {{192, 192, 192, 255}, {255, 255, 255, 255}}, Blank(side, side), false};
    uint32_t painted = 0;
    for (uint32_t y = 0; y + hidden < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint8_t red = (x + y) % 2 == 0 ? 200 : 205;
            Paint(PixelAt(pair.trueColour, x, y), {red, 200, 200, 255});
            Paint(PixelAt(pair.palette, x, y), pair.colours[painted++ < wrong ? 1 : 0]);
        }
    }
    return pair;
}

// Random pixels of a random palette of `entries` colours at odd sizes, and
// a true-colour image near them: a channel moved by up to `noise`, alpha
// sometimes either side of what shows, a pixel sometimes of another colour,
// so that every branch of the count is reached.
CountedPair RandomPair(uint32_t seed, uint32_t width, uint32_t height, size_t entries, int noise) {
    std::mt19937 random(seed);
    auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
    CountedPair pair{Blank(width, height), {}, Blank(width, height), false};
    for (size_t k = 0; k < entries; ++k) {
        // Colours on a coarse grid, so that some lie at the same distance
        // from a pixel.
        pair.colours.push_back({static_cast<uint8_t>(below(5) * 60),
                                static_cast<uint8_t>(below(5) * 60),
                                static_cast<uint8_t>(below(5) * 60), 255});
    }
    const uint8_t alphas[] = {0, 127, 128, 255, 255, 255};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = PixelAt(pair.palette, x, y);
            uint8_t* t = PixelAt(pair.trueColour, x, y);
            // Runs of the pixel to the left, as a drawing has.
            if (x > 0 && below(3) != 0) {
                std::copy(p - 4, p, p);
                std::copy(t - 4, t, t);
                continue;
            }
            Paint(p, pair.colours[below(static_cast<uint32_t>(entries))]);
            p[3] = alphas[below(6)];
            for (size_t c = 0; c < 3; ++c) {
                const int moved = int{p[c]} +
                                  static_cast<int>(below(2 * static_cast<uint32_t>(noise) + 1)) -
                                  noise;
                t[c] = static_cast<uint8_t>(std::clamp(moved, 0, 255));
            }
            t[3] = below(4) == 0 ? alphas[below(6)] : p[3];
            if (below(16) == 0) {
                Paint(t, {static_cast<uint8_t>(below(256)), static_cast<uint8_t>(below(256)),
                          static_cast<uint8_t>(below(256)), 255});
            }
        }
    }
    return pair;
}

// The pairs of a palette image decoded from a bitmap of `bits` bits and a
// true-colour image, for every way alike.
struct DecodedPair {
    std::string name;
    icon::Image palette;
    uint16_t bits;
    icon::Image trueColour;
};

std::vector<DecodedPair> DrawnAndGeneratedPairs() {
    std::vector<DecodedPair> pairs;
    auto add = [&pairs](const std::string& name, const icon::Image& drawn,
                        const icon::Image& trueColour) {
        pairs.push_back({name + "/4", icon::InSixteenColours(drawn), 4, trueColour});
        pairs.push_back({name + "/8", icon::Posterized(drawn, 6), 8, trueColour});
    };
    // Widths of whole registers and not.
    for (const uint32_t size : {13u, 16u, 21u, 32u, 37u, 48u}) {
        const std::string at = std::to_string(size);
        for (const Drawing drawing :
             {Drawing::kApplication, Drawing::kDocument, Drawing::kFolder}) {
            const icon::Image drawn = icon::Draw(drawing, size);
            const std::string name =
                "drawing" + std::to_string(static_cast<int>(drawing)) + "@" + at;
            add(name, drawn, drawn);
            // Another drawing's palette image: a decoy.
            add(name + "-decoy", icon::Draw(Drawing::kApplication, size),
                drawing == Drawing::kApplication ? icon::Draw(Drawing::kDocument, size) : drawn);
        }
        for (uint32_t seed = 0; seed < 8; ++seed) {
            const icon::Image drawn = icon::DrawGeneratedApplicationIcon(seed, size);
            const std::string name = "generated" + std::to_string(seed) + "@" + at;
            add(name, drawn, drawn);
            add(name + "-decoy", icon::DrawGeneratedApplicationIcon(seed + 1, size), drawn);
        }
    }
    return pairs;
}

TEST(QuantizedPictureCountTest, EveryWayCountsDrawnAndGeneratedIconsAlike) {
    for (const DecodedPair& pair : DrawnAndGeneratedPairs()) {
        SCOPED_TRACE(pair.name);
        const std::string bytes = Bitmap(pair.palette, pair.bits).bytes;
        icon::DecodedPixels decoded;
        const std::optional<icon::ImageView> palette = decoded.Decode(View(bytes));
        ASSERT_TRUE(palette.has_value());
        const bool same = icon::ShowsSamePicture(
            icon::CountPicturePixels(icon::PixelPath::kPlain, *palette, decoded.Palette(),
                                     decoded.PaletteEntries(), pair.trueColour));
        EXPECT_EQ(icon::ShowsQuantizedPicture(*palette, decoded.Palette(), decoded.PaletteEntries(),
                                              pair.trueColour),
                  same);
        ExpectEveryWayCountsAlike(*palette, decoded.Palette(), decoded.PaletteEntries(),
                                  pair.trueColour, same);
    }
}

TEST(QuantizedPictureCountTest, EveryWayCountsRandomPixelsAlike) {
    uint32_t seed = 0;
    for (const uint32_t width : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u}) {
        for (const uint32_t height : {1u, 2u, 9u}) {
            // A few colours (with the black past them, up to 17) and many.
            for (const size_t entries :
                 {size_t{1}, size_t{4}, size_t{16}, size_t{17}, size_t{200}}) {
                for (const int noise : {2, 30}) {
                    const CountedPair pair = RandomPair(++seed, width, height, entries, noise);
                    SCOPED_TRACE(::testing::Message()
                                 << "seed " << seed << " width " << width << " height " << height
                                 << " entries " << entries << " noise " << noise);
                    const bool same = icon::ShowsSamePicture(icon::CountPicturePixels(
                        icon::PixelPath::kPlain, pair.palette, ColoursOf(pair), pair.colours.size(),
                        pair.trueColour));
                    ExpectEveryWayCountsAlike(pair.palette, ColoursOf(pair), pair.colours.size(),
                                              pair.trueColour, same);
                }
            }
        }
    }
}

// Ties of the nearest colour: a pixel as near to two colours is the
// quantization of either; one nearer to the other colour by one step of
// a channel is not.
TEST(QuantizedPictureCountTest, APixelBetweenTwoColoursIsEitherOne) {
    for (const uint8_t red : {50, 51}) {
        for (const uint8_t shown : {0, 100}) {
            CountedPair pair{Blank(19, 3), {{0, 0, 0, 255}, {100, 0, 0, 255}}, Blank(19, 3), false};
            for (uint32_t y = 0; y < 3; ++y) {
                for (uint32_t x = 0; x < 19; ++x) {
                    Paint(PixelAt(pair.palette, x, y), {shown, 0, 0, 255});
                    // Each pixel apart from its neighbours by more than
                    // kFlatStep, so that only the colour is judged.
                    Paint(PixelAt(pair.trueColour, x, y),
                          {red, static_cast<uint8_t>(5 * ((x + y) % 2)), 0, 255});
                }
            }
            // Green 5 adds as much to both distances.
            const bool same = red == 50 || shown == 100;
            SCOPED_TRACE(::testing::Message() << "red " << int{red} << " shown " << int{shown});
            EXPECT_EQ(icon::ShowsQuantizedPicture(pair.palette, ColoursOf(pair),
                                                  pair.colours.size(), pair.trueColour),
                      same);
            ExpectEveryWayCountsAlike(pair.palette, ColoursOf(pair), pair.colours.size(),
                                      pair.trueColour, same);
        }
    }
}

// The palette image changing where the true-colour image changes by
// kFlatStep counts as differing, by one more not; at every place in a row
// of registers and the pixels after them.
TEST(QuantizedPictureCountTest, AChangeOfThePaletteImageCountsWhereThePictureIsFlat) {
    for (const int step : {icon::kFlatStep, icon::kFlatStep + 1}) {
        for (uint32_t edge = 1; edge < 19; ++edge) {
            CountedPair pair{Blank(19, 2), {{0, 0, 0, 255}, {100, 0, 0, 255}}, Blank(19, 2), false};
            for (uint32_t y = 0; y < 2; ++y) {
                for (uint32_t x = 0; x < 19; ++x) {
                    const bool right = x >= edge;
                    Paint(PixelAt(pair.palette, x, y),
                          {static_cast<uint8_t>(right ? 100 : 0), 0, 0, 255});
                    Paint(PixelAt(pair.trueColour, x, y),
                          {static_cast<uint8_t>(right ? 49 + step : 49), 0, 0, 255});
                }
            }
            const icon::PictureCounts counts =
                icon::CountPicturePixels(icon::PixelPath::kPlain, pair.palette, ColoursOf(pair),
                                         pair.colours.size(), pair.trueColour);
            SCOPED_TRACE(::testing::Message() << "step " << step << " edge " << edge);
            EXPECT_EQ(counts.shown, 38u);
            EXPECT_EQ(counts.differing, step == icon::kFlatStep ? 2u : 0u);
            ExpectEveryWayCountsAlike(pair.palette, ColoursOf(pair), pair.colours.size(),
                                      pair.trueColour, icon::ShowsSamePicture(counts));
        }
    }
}

// One pixel in kDifferingShare may differ, one more not: of all 1024
// pixels shown (the count stops at the row where more than 32 differ), and
// of 512 shown where the other half shows in neither image (all rows are
// counted, 17 of 512 being too many).
TEST(QuantizedPictureCountTest, OnePixelInThirtyTwoMayDiffer) {
    const struct {
        uint32_t wrong;
        uint32_t hidden;
        bool same;
        icon::PictureCounts counts;
    } cases[] = {{32, 0, true, {1024, 32}},
                 {33, 0, false, {64, 33}},
                 {16, 16, true, {512, 16}},
                 {17, 16, false, {512, 17}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wrong << " of " << 32 * (32 - c.hidden));
        const CountedPair pair = Chessboard(32, c.wrong, c.hidden);
        EXPECT_EQ(icon::ShowsQuantizedPicture(pair.palette, ColoursOf(pair), pair.colours.size(),
                                              pair.trueColour),
                  c.same);
        const icon::PictureCounts counts =
            icon::CountPicturePixels(icon::PixelPath::kPlain, pair.palette, ColoursOf(pair),
                                     pair.colours.size(), pair.trueColour);
        EXPECT_EQ(counts.shown, c.counts.shown);
        EXPECT_EQ(counts.differing, c.counts.differing);
        ExpectEveryWayCountsAlike(pair.palette, ColoursOf(pair), pair.colours.size(),
                                  pair.trueColour, c.same);
    }
}

}  // namespace
}  // namespace vorn::test
