// Every pixel path (plain, SSE2, AVX2: pixel_paths.h) the processor can run
// gives the same decoded pixels, squares, cells, drawings without their
// plate and fingerprints as the plain one, over images that reach every
// branch of the loops: drawn and generated icons from 1 to 256 pixels, odd
// widths and heights, transparent, opaque, on plates and squares, cut off at
// the canvas's edge, random pixels, and a large image whose sums need 64
// bits; decoded from every bitmap depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "icon_alignment.h"
#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_fixtures.h"
#include "icon_image.h"
#include "icon_transforms.h"
#include "pixel_paths.h"
#include "plate.h"

namespace vorn {

namespace {

struct NamedImage {
    std::string name;
    icon::Image image;
};

// Random pixels of `width` x `height`; alpha random, or only 0 and 255
// (`hardAlpha`), as bitmaps with a mask hold them.
icon::Image RandomPixels(uint32_t width, uint32_t height, uint32_t seed, bool hardAlpha) {
    std::mt19937 random(seed);
    icon::Image image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        image.rgba[i] = static_cast<uint8_t>(random() >> 24);
        if (hardAlpha && i % 4 == 3) {
            image.rgba[i] = image.rgba[i] >= 128 ? 255 : 0;
        }
    }
    return image;
}

icon::Image Filled(uint32_t width, uint32_t height, const uint8_t (&pixel)[4]) {
    icon::Image image{width, height, {}};
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        image.rgba.insert(image.rgba.end(), pixel, pixel + 4);
    }
    return image;
}

// A random picture with a square of another colour inside, so that a
// plate or a figure is there to find.
icon::Image RandomOnSquare(uint32_t side, uint32_t seed) {
    icon::Image image = RandomPixels(side, side, seed, false);
    std::mt19937 random(seed + 1);
    const uint8_t plate[4] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                              static_cast<uint8_t>(random()), 255};
    for (uint32_t y = side / 8; y < side - side / 8; ++y) {
        for (uint32_t x = side / 8; x < side - side / 8; ++x) {
            // Every third pixel of the square keeps its random colour.
            if ((x + y) % 3 != 0) {
                std::copy(plate, plate + 4, &image.rgba[(size_t{y} * side + x) * 4]);
            }
        }
    }
    return image;
}

std::vector<NamedImage> Images() {
    std::vector<NamedImage> images;
    auto add = [&](std::string name, icon::Image image) {
        images.push_back({std::move(name), std::move(image)});
    };
    const icon::Drawing drawings[] = {icon::Drawing::kDocument, icon::Drawing::kFolder,
                                      icon::Drawing::kApplication};
    for (const icon::Drawing drawing : drawings) {
        for (const uint32_t size : {1u,  2u,  3u,  5u,  7u,  13u, 16u,  17u,  24u,  31u,
                                    32u, 33u, 48u, 63u, 64u, 65u, 100u, 128u, 255u, 256u}) {
            const std::string name =
                "drawing " + std::to_string(static_cast<int>(drawing)) + " " + std::to_string(size);
            const icon::Image drawn = icon::Draw(drawing, size);
            add(name, drawn);
            if (size >= 16 && size <= 64) {
                add(name + " shifted", icon::Shifted(drawn, 2, -1));
                add(name + " padded", icon::Padded(drawn, 3));
                add(name + " on a plate", icon::OnPlate(drawn, 40, 40, 48));
                add(name + " on a white square", icon::OnSquare(drawn, 255, 255, 255));
                add(name + " on a red square", icon::OnSquare(drawn, 200, 30, 20));
            }
        }
    }
    for (uint32_t seed = 0; seed < 12; ++seed) {
        for (const uint32_t size : {16u, 20u, 32u, 48u, 64u, 96u, 256u}) {
            const std::string name =
                "generated " + std::to_string(seed) + " " + std::to_string(size);
            const icon::Image drawn = icon::DrawGeneratedApplicationIcon(seed, size);
            add(name, drawn);
            if (size <= 48) {
                add(name + " shifted", icon::Shifted(drawn, -2, 2));
                add(name + " posterized", icon::Posterized(drawn, 6));
                add(name + " in sixteen colours", icon::InSixteenColours(drawn));
            }
        }
    }
    const uint32_t sides[][2] = {{1, 1},   {1, 64},  {64, 1},  {3, 5},   {9, 9},   {15, 17},
                                 {23, 37}, {37, 23}, {48, 48}, {61, 64}, {65, 47}, {130, 77}};
    uint32_t seed = 100;
    for (const auto& side : sides) {
        const std::string name =
            "random " + std::to_string(side[0]) + "x" + std::to_string(side[1]);
        add(name, RandomPixels(side[0], side[1], seed++, false));
        add(name + " hard alpha", RandomPixels(side[0], side[1], seed++, true));
        // Few enough colours for the palette depths.
        add(name + " in sixteen colours",
            icon::InSixteenColours(RandomPixels(side[0], side[1], seed++, true)));
        add(name + " posterized",
            icon::Posterized(RandomPixels(side[0], side[1], seed++, true), 6));
    }
    for (const uint32_t side : {16u, 29u, 48u, 64u, 200u}) {
        add("random on a square " + std::to_string(side), RandomOnSquare(side, seed++));
    }
    const uint8_t clear[4] = {0, 0, 0, 0};
    const uint8_t grey[4] = {90, 90, 90, 255};
    const uint8_t faint[4] = {250, 10, 128, 1};
    add("transparent", Filled(33, 33, clear));
    add("opaque grey", Filled(32, 31, grey));
    add("faint", Filled(19, 19, faint));
    // The cells' sums take 64 bits past about 1000 pixels.
    add("random 1024", RandomPixels(1024, 1024, seed++, false));
    add("application 1024", icon::Draw(icon::Drawing::kApplication, 1024));
    return images;
}

// Everything the paths compute for one image, as plain values.
struct Results {
    std::vector<int64_t> values;
    std::vector<std::vector<uint8_t>> pixels;

    void Add(const icon::Square& square) {
        values.insert(values.end(), {square.left, square.top, square.side});
    }
    void Add(const icon::Cells& cells) {
        values.insert(values.end(), cells.luma.begin(), cells.luma.end());
        const auto frequencies = icon::LowFrequenciesOf(cells);
        values.insert(values.end(), frequencies.begin(), frequencies.end());
        for (const icon::Cells::Colour& colour : cells.quadrants) {
            values.insert(values.end(), {colour.r, colour.g, colour.b});
        }
    }
    void Add(const icon::Fingerprint& print) {
        values.insert(values.end(),
                      {static_cast<int64_t>(print.signs), static_cast<int64_t>(print.strong),
                       static_cast<int64_t>(print.colour)});
    }
    void Add(const icon::Probe& probe) {
        Add(probe.print);
        values.insert(values.end(),
                      {static_cast<int64_t>(probe.nearBound), static_cast<int64_t>(probe.leaning)});
    }
    void Add(const icon::ImageView& image) {
        values.insert(values.end(), {image.width, image.height});
        pixels.emplace_back(image.rgba, image.rgba + size_t{image.width} * image.height * 4);
    }
};

Results Compute(const icon::Image& image) {
    Results results;
    results.Add(icon::VisibleSquare(image));
    results.Add(icon::CellsOf(image));
    const icon::CutOffSquares cut = icon::EdgeCutSquares(image);
    results.values.push_back(static_cast<int64_t>(cut.count));
    for (size_t i = 0; i < cut.count; ++i) {
        results.Add(cut.squares[i]);
        results.Add(icon::CellsOf(image, cut.squares[i]));
    }
    icon::PlateSearch plates;
    if (const std::optional<icon::ImageView> drawing = plates.Without(image)) {
        results.Add(*drawing);
        results.Add(icon::CellsOf(*drawing));
    }
    for (const icon::Probe& probe : icon::ProbesOf(image)) {
        results.Add(probe);
    }
    // The image as every bitmap depth that can hold it stores it, decoded.
    if (image.width <= 256 && image.height <= 256) {
        icon::DecodedPixels decoded;
        for (const uint16_t bits : {1, 4, 8, 24, 32}) {
            const std::optional<icon::IconImageBytes> stored =
                icon::EncodeBitmapIconImage(image, bits);
            if (!stored) {
                results.values.push_back(-bits);
                continue;
            }
            if (const std::optional<icon::ImageView> view =
                    decoded.Decode(test::View(stored->bytes))) {
                results.Add(*view);
            }
        }
    }
    return results;
}

std::vector<icon::PixelPath> UsablePaths() {
    std::vector<icon::PixelPath> paths;
    for (const icon::PixelPath path :
         {icon::PixelPath::kPlain, icon::PixelPath::kSse2, icon::PixelPath::kAvx2}) {
        if (icon::IsUsable(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

TEST(PixelPathTest, EveryUsablePathGivesThePlainPathsResults) {
    const std::vector<icon::PixelPath> paths = UsablePaths();
    for (const NamedImage& named : Images()) {
        std::optional<Results> plain;
        for (const icon::PixelPath path : paths) {
            const icon::PixelPathChoice choice(path);
            Results results = Compute(named.image);
            if (!plain) {
                plain = std::move(results);
                continue;
            }
            EXPECT_EQ(results.values, plain->values)
                << named.name << ", path " << static_cast<int>(path);
            EXPECT_EQ(results.pixels, plain->pixels)
                << named.name << ", path " << static_cast<int>(path);
        }
    }
}

// The lowest frequencies of cells at the bounds the cells keep (each of
// magnitude at most 2^20, the AVX2 path's doubles exact only within them)
// are the integer sums of low_frequencies.h on every path.
TEST(PixelPathTest, LowFrequenciesAtTheCellsBoundsAreTheIntegerSums) {
    constexpr int32_t kLargest = int32_t{1} << 20;
    std::vector<icon::Cells> table(6);
    std::mt19937 random(7);
    for (size_t i = 0; i < icon::kCells * icon::kCells; ++i) {
        const size_t x = i % icon::kCells;
        const size_t y = i / icon::kCells;
        table[0].luma[i] = kLargest;
        table[1].luma[i] = (x + y) % 2 == 0 ? kLargest : 0;
        table[2].luma[i] = x < icon::kCells / 2 ? kLargest : -kLargest;
        table[3].luma[i] = y % 2 == 0 ? kLargest : -kLargest;
        table[4].luma[i] = static_cast<int32_t>(random() % (kLargest + 1));
        table[5].luma[i] = static_cast<int32_t>(x * 4096 + y * 61);
    }
    for (const icon::PixelPath path : UsablePaths()) {
        const icon::PixelPathChoice choice(path);
        for (size_t t = 0; t < table.size(); ++t) {
            EXPECT_EQ(icon::LowFrequenciesOf(table[t]),
                      icon::LowFrequencies<icon::kCells>(table[t].luma))
                << "cells " << t << ", path " << static_cast<int>(path);
        }
    }
}

// The paths the build and the processor have, as the compiler's runtime
// sees them; the loops take the widest.
TEST(PixelPathTest, UsablePathsAreThoseOfTheBuildAndTheProcessor) {
    EXPECT_TRUE(icon::IsUsable(icon::PixelPath::kPlain));
#if defined(__SSE2__)
    EXPECT_TRUE(icon::IsUsable(icon::PixelPath::kSse2));
#else
    EXPECT_FALSE(icon::IsUsable(icon::PixelPath::kSse2));
#endif
#if defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ(icon::IsUsable(icon::PixelPath::kAvx2), __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(icon::IsUsable(icon::PixelPath::kAvx2));
#endif
    const std::vector<icon::PixelPath> paths = UsablePaths();
    EXPECT_EQ(icon::CurrentPixelPath(), paths.back());
    {
        const icon::PixelPathChoice choice(icon::PixelPath::kPlain);
        EXPECT_EQ(icon::CurrentPixelPath(), icon::PixelPath::kPlain);
    }
    EXPECT_EQ(icon::CurrentPixelPath(), paths.back());
}

}  // namespace

}  // namespace vorn
