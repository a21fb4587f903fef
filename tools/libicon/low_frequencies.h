// The lowest frequencies of a square grid's two-dimensional DCT-II, in
// integers: F(u, v) = sum over x, y of f(x, y) C(u, x) C(v, y) for u, v < 8,
// with the weights C(k, i) = round(4096 cos((2i + 1) k pi / (2 N))) for a
// grid of N x N cells, and no other scaling. Both targets give the same
// values.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vorn::icon {

constexpr size_t kLowFrequencies = 8;

template <size_t kCellCount>
using CosineTable = std::array<std::array<int64_t, kCellCount>, kLowFrequencies>;

template <size_t kCellCount>
const CosineTable<kCellCount>& Cosines() {
    static const CosineTable<kCellCount> table = [] {
        const double pi = std::acos(-1.0);
        CosineTable<kCellCount> t{};
        for (size_t k = 0; k < kLowFrequencies; ++k) {
            for (size_t i = 0; i < kCellCount; ++i) {
                t[k][i] = std::llround(4096.0 * std::cos((2.0 * static_cast<double>(i) + 1.0) *
                                                         static_cast<double>(k) * pi /
                                                         (2.0 * static_cast<double>(kCellCount))));
            }
        }
        return t;
    }();
    return table;
}

// F(u, v) at index 8 v + u, of the cells in rows from the top. The caller
// keeps the cells small enough that no sum exceeds 64 bits (each cell is
// multiplied by at most 4096^2 and summed kCellCount^2 times).
template <size_t kCellCount, typename Cell>
std::array<int64_t, kLowFrequencies * kLowFrequencies> LowFrequencies(
    const std::array<Cell, kCellCount * kCellCount>& cells) {
    const CosineTable<kCellCount>& c = Cosines<kCellCount>();
    // Along the rows, then down the columns.
    std::array<std::array<int64_t, kLowFrequencies>, kCellCount> rowPass{};
    for (size_t y = 0; y < kCellCount; ++y) {
        for (size_t u = 0; u < kLowFrequencies; ++u) {
            int64_t sum = 0;
            for (size_t x = 0; x < kCellCount; ++x) {
                sum += static_cast<int64_t>(cells[y * kCellCount + x]) * c[u][x];
            }
            rowPass[y][u] = sum;
        }
    }
    std::array<int64_t, kLowFrequencies * kLowFrequencies> dct{};
    for (size_t v = 0; v < kLowFrequencies; ++v) {
        for (size_t u = 0; u < kLowFrequencies; ++u) {
            int64_t sum = 0;
            for (size_t y = 0; y < kCellCount; ++y) {
                sum += rowPass[y][u] * c[v][y];
            }
            dct[v * kLowFrequencies + u] = sum;
        }
    }
    return dct;
}

}  // namespace vorn::icon
