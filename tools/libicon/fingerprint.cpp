#include "fingerprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vorn::icon {

namespace {

constexpr size_t kCells = 32;
constexpr size_t kFrequencies = 8;

using CosineTable = std::array<std::array<int64_t, kCells>, kFrequencies>;

const CosineTable& Cosines() {
    static const CosineTable table = [] {
        const double pi = std::acos(-1.0);
        CosineTable t{};
        for (size_t k = 0; k < kFrequencies; ++k) {
            for (size_t i = 0; i < kCells; ++i) {
                t[k][i] = std::llround(4096.0 * std::cos((2.0 * static_cast<double>(i) + 1.0) *
                                                         static_cast<double>(k) * pi / 64.0));
            }
        }
        return t;
    }();
    return table;
}

uint32_t OverWhite(uint32_t channel, uint32_t alpha) {
    return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

// The grey of every pixel, rows from the top.
std::vector<uint32_t> Grey(const Image& image) {
    const size_t count = size_t{image.width} * image.height;
    std::vector<uint32_t> grey(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t alpha = image.rgba[4 * i + 3];
        const uint32_t r = OverWhite(image.rgba[4 * i], alpha);
        const uint32_t g = OverWhite(image.rgba[4 * i + 1], alpha);
        const uint32_t b = OverWhite(image.rgba[4 * i + 2], alpha);
        grey[i] = (299 * r + 587 * g + 114 * b + 500) / 1000;
    }
    return grey;
}

// How much of source pixel `pixel` lies in cell `cell`, along one axis of
// `length` pixels. Pixel p spans [32 p, 32 p + 32) and cell c spans
// [c length, (c + 1) length) in units of 1/32 pixel; a cell holds `length`
// units in all.
uint64_t Overlap(size_t pixel, size_t cell, size_t length) {
    const size_t start = std::max(pixel * kCells, cell * length);
    const size_t end = std::min(pixel * kCells + kCells, (cell + 1) * length);
    return end > start ? end - start : 0;
}

// The 32 x 32 cells, each 16 times the area-weighted average grey. The
// sides are at most kMaxIconSide, so every index fits a size_t.
std::vector<int64_t> Cells(const Image& image) {
    const std::vector<uint32_t> grey = Grey(image);
    const size_t width = image.width;
    const size_t height = image.height;
    // Rows first: each source row reduced to 32 weighted sums.
    std::vector<uint64_t> rows(height * kCells, 0);
    for (size_t y = 0; y < height; ++y) {
        for (size_t cx = 0; cx < kCells; ++cx) {
            const size_t first = cx * width / kCells;
            const size_t last = std::min(width - 1, ((cx + 1) * width - 1) / kCells);
            uint64_t sum = 0;
            for (size_t x = first; x <= last; ++x) {
                sum += grey[y * width + x] * Overlap(x, cx, width);
            }
            rows[y * kCells + cx] = sum;
        }
    }
    std::vector<int64_t> cells(kCells * kCells, 0);
    const uint64_t area = uint64_t{width} * height;
    for (size_t cy = 0; cy < kCells; ++cy) {
        const size_t first = cy * height / kCells;
        const size_t last = std::min(height - 1, ((cy + 1) * height - 1) / kCells);
        for (size_t cx = 0; cx < kCells; ++cx) {
            uint64_t sum = 0;
            for (size_t y = first; y <= last; ++y) {
                sum += rows[y * kCells + cx] * Overlap(y, cy, height);
            }
            cells[cy * kCells + cx] = static_cast<int64_t>((sum * 16 + area / 2) / area);
        }
    }
    return cells;
}

}  // namespace

uint64_t IconFingerprint(const Image& image) {
    const std::vector<int64_t> cells = Cells(image);
    const CosineTable& c = Cosines();

    // Along the rows, then down the columns; only the low frequencies.
    std::array<std::array<int64_t, kFrequencies>, kCells> rowPass{};
    for (size_t y = 0; y < kCells; ++y) {
        for (size_t u = 0; u < kFrequencies; ++u) {
            int64_t sum = 0;
            for (size_t x = 0; x < kCells; ++x) {
                sum += cells[y * kCells + x] * c[u][x];
            }
            rowPass[y][u] = sum;
        }
    }
    std::array<int64_t, kFrequencies * kFrequencies> dct{};
    for (size_t v = 0; v < kFrequencies; ++v) {
        for (size_t u = 0; u < kFrequencies; ++u) {
            int64_t sum = 0;
            for (size_t y = 0; y < kCells; ++y) {
                sum += rowPass[y][u] * c[v][y];
            }
            dct[v * kFrequencies + u] = sum;
        }
    }

    std::array<int64_t, kFrequencies * kFrequencies - 1> ac{};
    std::copy(dct.begin() + 1, dct.end(), ac.begin());
    std::nth_element(ac.begin(), ac.begin() + 31, ac.end());
    const int64_t median = ac[31];

    uint64_t bits = 0;
    for (size_t i = 0; i < dct.size(); ++i) {
        bits = (bits << 1) | (dct[i] > median ? 1u : 0u);
    }
    return bits;
}

int FingerprintDistance(uint64_t a, uint64_t b) {
    uint64_t diff = a ^ b;
    int count = 0;
    while (diff != 0) {
        diff &= diff - 1;
        ++count;
    }
    return count;
}

}  // namespace vorn::icon
