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

// C(k, N - 1 - i) = (-1)^k C(k, i): the weights are set for the first half
// and mirrored, so the sums below may pair the cells they weigh alike.
template <size_t kCellCount>
const CosineTable<kCellCount>& Cosines() {
    static_assert(kCellCount % 2 == 0, "the weights are mirrored about the middle");
    static const CosineTable<kCellCount> table = [] {
        const double pi = std::acos(-1.0);
        CosineTable<kCellCount> t{};
        for (size_t k = 0; k < kLowFrequencies; ++k) {
            for (size_t i = 0; i < kCellCount / 2; ++i) {
                t[k][i] = std::llround(4096.0 * std::cos((2.0 * static_cast<double>(i) + 1.0) *
                                                         static_cast<double>(k) * pi /
                                                         (2.0 * static_cast<double>(kCellCount))));
                t[k][kCellCount - 1 - i] = k % 2 == 0 ? t[k][i] : -t[k][i];
            }
        }
        return t;
    }();
    return table;
}

// sum over i < N of values(i) C(k, i) for every k < 8, the values paired
// from both ends: their sum for even k, their difference for odd k.
template <size_t kCellCount, typename Value>
std::array<int64_t, kLowFrequencies> Weighed(const CosineTable<kCellCount>& c, Value values) {
    constexpr size_t kHalf = kCellCount / 2;
    std::array<int64_t, kHalf> sums{};
    std::array<int64_t, kHalf> differences{};
    for (size_t i = 0; i < kHalf; ++i) {
        const int64_t first = values(i);
        const int64_t last = values(kCellCount - 1 - i);
        sums[i] = first + last;
        differences[i] = first - last;
    }
    std::array<int64_t, kLowFrequencies> out{};
    for (size_t k = 0; k < kLowFrequencies; ++k) {
        const std::array<int64_t, kHalf>& paired = k % 2 == 0 ? sums : differences;
        int64_t sum = 0;
        for (size_t i = 0; i < kHalf; ++i) {
            sum += paired[i] * c[k][i];
        }
        out[k] = sum;
    }
    return out;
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
        rowPass[y] = Weighed<kCellCount>(
            c, [&](size_t x) { return static_cast<int64_t>(cells[y * kCellCount + x]); });
    }
    std::array<int64_t, kLowFrequencies * kLowFrequencies> dct{};
    for (size_t u = 0; u < kLowFrequencies; ++u) {
        const std::array<int64_t, kLowFrequencies> column =
            Weighed<kCellCount>(c, [&](size_t y) { return rowPass[y][u]; });
        for (size_t v = 0; v < kLowFrequencies; ++v) {
            dct[v * kLowFrequencies + u] = column[v];
        }
    }
    return dct;
}

}  // namespace vorn::icon
