#include "plate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vorn::icon {

namespace {

// A pixel at least this opaque is solid.
constexpr uint8_t kSolid = 224;
// Colours within this much (the largest difference of a channel) of the
// plate's are the plate's.
constexpr int32_t kSame = 24;
// Of the rim, the part that must be the plate's colour, in 64ths.
constexpr uint64_t kUniformRim = 58;
// Of all alpha, the least the plate must hold and the least it must leave,
// in 64ths.
constexpr uint64_t kLeastPlate = 16;
constexpr uint64_t kLeastDrawing = 4;
// The plate shows on every side of the drawing, by at least this part of
// the plate's width (or height).
constexpr size_t kLeastMarginDivisor = 16;

struct Rgb {
    int32_t r, g, b;
};

int32_t Distance(const uint8_t* pixel, const Rgb& colour) {
    return std::max({std::abs(pixel[0] - colour.r), std::abs(pixel[1] - colour.g),
                     std::abs(pixel[2] - colour.b)});
}

// The side the search works at: larger images are reduced to it first.
constexpr uint32_t kSearchSide = 64;

int32_t Median(std::vector<int32_t>& values) {
    std::nth_element(values.begin(),
                     values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Does the plate (whose rim is `rim`) show on every side of what is left of
// the drawing, its solid pixels that were not reached?
bool Surrounded(const ImageView& image, const std::vector<uint8_t>& reached,
                const std::vector<uint32_t>& rim) {
    const size_t width = image.width;
    size_t plateLeft = width, plateRight = 0, plateTop = image.height, plateBottom = 0;
    for (size_t at : rim) {
        plateLeft = std::min(plateLeft, at % width);
        plateRight = std::max(plateRight, at % width);
        plateTop = std::min(plateTop, at / width);
        plateBottom = std::max(plateBottom, at / width);
    }
    size_t left = width, right = 0, top = image.height, bottom = 0;
    for (size_t at = 0; at < reached.size(); ++at) {
        if (reached[at] == 0 && image.rgba[at * 4 + 3] >= kSolid) {
            left = std::min(left, at % width);
            right = std::max(right, at % width);
            top = std::min(top, at / width);
            bottom = std::max(bottom, at / width);
        }
    }
    const size_t across = (plateRight - plateLeft + 1) / kLeastMarginDivisor;
    const size_t down = (plateBottom - plateTop + 1) / kLeastMarginDivisor;
    return left <= right && left >= plateLeft + across && right + across <= plateRight &&
           top >= plateTop + down && bottom + down <= plateBottom;
}

}  // namespace

// The image reduced by a whole factor so that no side exceeds kSearchSide:
// each pixel the average of a block (colours weighted by alpha); blocks cut
// by the image's edge average the pixels they have. The image itself when
// it is small enough.
ImageView PlateSearch::Reduced(const ImageView& image) {
    const uint32_t longer = std::max(image.width, image.height);
    const uint32_t factor = (longer + kSearchSide - 1) / kSearchSide;
    if (factor <= 1) {
        return image;
    }
    const uint32_t width = (image.width + factor - 1) / factor;
    const uint32_t height = (image.height + factor - 1) / factor;
    m_reduced.assign(size_t{width} * height * 4, 0);
    // Per block of the current row of blocks: red, green and blue times
    // alpha, alpha, and the pixels it has.
    uint64_t sums[kSearchSide][5];
    for (uint32_t by = 0; by < height; ++by) {
        std::fill(&sums[0][0], &sums[0][0] + sizeof sums / sizeof sums[0][0], 0);
        for (uint32_t y = by * factor; y < std::min(image.height, (by + 1) * factor); ++y) {
            const uint8_t* row = image.rgba + size_t{y} * image.width * 4;
            for (uint32_t bx = 0; bx < width; ++bx) {
                // Summed apart from the other blocks, so the sums stay in
                // registers.
                uint32_t r = 0, g = 0, b = 0, a = 0;
                const uint32_t end = std::min(image.width, (bx + 1) * factor);
                for (uint32_t x = bx * factor; x < end; ++x) {
                    const uint8_t* pixel = row + 4 * size_t{x};
                    r += uint32_t{pixel[0]} * pixel[3];
                    g += uint32_t{pixel[1]} * pixel[3];
                    b += uint32_t{pixel[2]} * pixel[3];
                    a += pixel[3];
                }
                uint64_t* block = sums[bx];
                block[0] += r;
                block[1] += g;
                block[2] += b;
                block[3] += a;
                block[4] += end - bx * factor;
            }
        }
        for (uint32_t bx = 0; bx < width; ++bx) {
            const uint64_t* block = sums[bx];
            uint8_t* pixel = &m_reduced[(size_t{by} * width + bx) * 4];
            const uint64_t a = block[3];
            if (a != 0) {
                for (size_t c = 0; c < 3; ++c) {
                    pixel[c] = static_cast<uint8_t>((block[c] + a / 2) / a);
                }
            }
            pixel[3] = static_cast<uint8_t>((a + block[4] / 2) / block[4]);
        }
    }
    return ImageView(width, height, m_reduced.data());
}

std::optional<ImageView> PlateSearch::Without(const ImageView& original) {
    const ImageView image = Reduced(original);
    const size_t width = image.width;
    const size_t height = image.height;
    const uint8_t* pixels = image.rgba;

    // The rim: the first and last solid pixel of every row and column, each
    // looked for from its ends inwards. Line `line` of `lines`, `length`
    // long, has its pixel i at at(line, i). Reduced, the image has at most
    // kSearchSide^2 pixels, so 32 bits hold a pixel's place.
    std::vector<uint32_t>& rim = m_rim;
    rim.clear();
    auto addEnds = [&](size_t lines, size_t length, auto at) {
        for (size_t line = 0; line < lines; ++line) {
            size_t first = 0;
            while (first < length && pixels[at(line, first) * 4 + 3] < kSolid) {
                ++first;
            }
            if (first == length) {
                continue;
            }
            size_t last = length - 1;
            while (pixels[at(line, last) * 4 + 3] < kSolid) {
                --last;
            }
            rim.push_back(static_cast<uint32_t>(at(line, first)));
            rim.push_back(static_cast<uint32_t>(at(line, last)));
        }
    };
    addEnds(height, width, [&](size_t y, size_t x) { return y * width + x; });
    addEnds(width, height, [&](size_t x, size_t y) { return y * width + x; });
    if (rim.empty()) {
        return std::nullopt;
    }
    std::vector<int32_t>& channel = m_channel;
    channel.resize(rim.size());
    Rgb plate{};
    for (int32_t* component : {&plate.r, &plate.g, &plate.b}) {
        const size_t c = static_cast<size_t>(component - &plate.r);
        for (size_t i = 0; i < rim.size(); ++i) {
            channel[i] = pixels[size_t{rim[i]} * 4 + c];
        }
        *component = Median(channel);
    }
    const size_t uniform =
        static_cast<size_t>(std::count_if(rim.begin(), rim.end(), [&](size_t at) {
            return Distance(&pixels[at * 4], plate) <= kSame;
        }));
    if (uint64_t{uniform} * 64 < uint64_t{rim.size()} * kUniformRim) {
        return std::nullopt;
    }

    // Spread from the rim through the plate's colour, four neighbours at a
    // time; what is reached is the plate and becomes transparent.
    std::vector<uint8_t>& reached = m_reached;
    reached.assign(width * height, 0);
    std::vector<uint32_t>& pending = m_pending;
    pending.clear();
    uint64_t removed = 0;
    auto reach = [&](size_t at) {
        if (reached[at] == 0 && pixels[at * 4 + 3] != 0 &&
            Distance(&pixels[at * 4], plate) <= kSame) {
            reached[at] = 1;
            removed += pixels[at * 4 + 3];
            pending.push_back(static_cast<uint32_t>(at));
        }
    };
    for (size_t at : rim) {
        reach(at);
    }
    while (!pending.empty()) {
        const size_t at = pending.back();
        pending.pop_back();
        const size_t x = at % width;
        if (x > 0) {
            reach(at - 1);
        }
        if (x + 1 < width) {
            reach(at + 1);
        }
        if (at >= width) {
            reach(at - width);
        }
        if (at + width < width * height) {
            reach(at + width);
        }
    }
    uint64_t total = 0;
    for (size_t i = 3; i < width * height * 4; i += 4) {
        total += pixels[i];
    }
    if (removed * 64 < total * kLeastPlate || (total - removed) * 64 < total * kLeastDrawing ||
        !Surrounded(image, reached, rim)) {
        return std::nullopt;
    }
    // The drawing's pixels along the plate mix both colours, as an
    // antialiased edge over nothing would show through: they keep half
    // their alpha.
    m_drawing.assign(pixels, pixels + width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const size_t at = y * width + x;
            uint8_t& alpha = m_drawing[at * 4 + 3];
            if (reached[at] != 0) {
                alpha = 0;
                continue;
            }
            const bool bordersPlate =
                (x > 0 && reached[at - 1] != 0) || (x + 1 < width && reached[at + 1] != 0) ||
                (y > 0 && reached[at - width] != 0) || (y + 1 < height && reached[at + width] != 0);
            if (bordersPlate) {
                alpha = static_cast<uint8_t>(alpha / 2);
            }
        }
    }
    return ImageView(image.width, image.height, m_drawing.data());
}

std::optional<Image> WithoutPlate(const ImageView& image) {
    PlateSearch search;
    const std::optional<ImageView> drawing = search.Without(image);
    if (!drawing) {
        return std::nullopt;
    }
    Image out;
    out.width = drawing->width;
    out.height = drawing->height;
    out.rgba.assign(drawing->rgba, drawing->rgba + size_t{out.width} * out.height * 4);
    return out;
}

}  // namespace vorn::icon
