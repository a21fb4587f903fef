// The reduction of an icon's square to cells (icon_alignment.h), a row of
// cells at a time: the pixel rows under it are summed pixel by pixel, each
// weighed by how much of it lies in the row of cells (its band), and the
// band is then summed along, each pixel weighed by how much of it lies in
// each cell. Every weight is an overlap in units where a pixel spans
// kPixelSpan and a cell the square's side, so the sums are exact integers.
#include <algorithm>
#include <array>
#include <cstdint>

#include "avx2_rows.h"
#include "icon_alignment.h"
#include "pixel_paths.h"
#include "premultiplied.h"
#include "small_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::icon {

namespace {

constexpr int64_t kPixelSpan = kSubpixels * static_cast<int64_t>(kCells);
// Red, green and blue times alpha, and alpha.
constexpr size_t kPlanes = 4;
constexpr size_t kEdgeCount = kCells + 1;

// Rounded to the nearest, halves away from zero.
int64_t RoundDiv(int64_t value, int64_t divisor) {
    return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

// Where the edges between cells (kCells + 1 of them, the square's own
// included) fall along an axis: `rest` units into pixel `index`. An edge
// before the image is at the start of pixel 0, one past it at the start of
// pixel `length`.
struct Edge {
    uint32_t index;
    uint32_t rest;

    int64_t Position() const { return int64_t{index} * kPixelSpan + rest; }
};
using Edges = std::array<Edge, kEdgeCount>;

Edges EdgesAlong(int64_t start, int64_t side, uint32_t length) {
    const int64_t origin = start * static_cast<int64_t>(kCells);
    const int64_t end = int64_t{length} * kPixelSpan;
    Edges edges{};
    for (size_t k = 0; k < kEdgeCount; ++k) {
        const int64_t at = origin + static_cast<int64_t>(k) * side;
        if (at <= 0) {
            edges[k] = {0, 0};
        } else if (at >= end) {
            edges[k] = {length, 0};
        } else {
            edges[k] = {static_cast<uint32_t>(at / kPixelSpan),
                        static_cast<uint32_t>(at % kPixelSpan)};
        }
    }
    return edges;
}

// The pixel rows under a row of cells (BandRow, each weighing at most
// kPixelSpan). A square of the side VisibleSquare gives (at most 17 / 16 of
// kMaxIconSide) has at most kBandRows of them under each row of its cells.
constexpr size_t kBandRows = kMaxIconSide * 17 / 16 / kCells + 2;

struct BandRows {
    const BandRow* rows;
    size_t count;
};

// The band's sums per pixel (`count` of them), its four planes each: each
// row's pixel times the row's weight.
template <typename Sum>
void SumPixels(const BandRows& rows, size_t from, size_t count, Sum* band) {
    for (size_t x = from; x < count; ++x) {
        Sum sums[kPlanes] = {};
        for (size_t r = 0; r < rows.count; ++r) {
            const uint8_t* pixel = rows.rows[r].pixels + 4 * x;
            const Sum weighed = Sum{pixel[3]} * rows.rows[r].weight;
            sums[0] += pixel[0] * weighed;
            sums[1] += pixel[1] * weighed;
            sums[2] += pixel[2] * weighed;
            sums[3] += weighed;
        }
        std::copy_n(sums, kPlanes, band + kPlanes * x);
    }
}

void SumBand(const BandRows& rows, size_t count, uint64_t* band) {
    SumPixels(rows, 0, count, band);
}

// With SSE2 four pixels at a time (with AVX2 eight), their sums kept in
// registers down the rows, times the weight in 32 bits.
void SumBand(const BandRows& rows, size_t count, uint32_t* band) {
    size_t x = 0;
    [[maybe_unused]] const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ICON)
    if (path == PixelPath::kAvx2) {
        x = SumBandAvx2(rows.rows, rows.count, count, band);
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; path != PixelPath::kPlain && x + 4 <= count; x += 4) {
        __m128i sums[4] = {zero, zero, zero, zero};
        for (size_t r = 0; r < rows.count; ++r) {
            const PremultipliedPairs pairs = Premultiplied(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.rows[r].pixels + 4 * x)));
            const __m128i times = _mm_set1_epi16(static_cast<int16_t>(rows.rows[r].weight));
            const __m128i halves[2] = {pairs.first, pairs.second};
            for (size_t h = 0; h < 2; ++h) {
                const __m128i low = _mm_mullo_epi16(halves[h], times);
                const __m128i high = _mm_mulhi_epu16(halves[h], times);
                sums[2 * h] = _mm_add_epi32(sums[2 * h], _mm_unpacklo_epi16(low, high));
                sums[2 * h + 1] = _mm_add_epi32(sums[2 * h + 1], _mm_unpackhi_epi16(low, high));
            }
        }
        for (size_t i = 0; i < 4; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(band + kPlanes * (x + i)), sums[i]);
        }
    }
#endif
    SumPixels(rows, x, count, band);
}

// What lies before each edge of a band, its pixels summed along it: per
// edge the luma 299 r + 587 g + 114 b of the red, green and blue sums and
// the alpha sum, and the red, green and blue sums themselves at the
// quadrants' edges (0, kCells / 2 and kCells). A cell's sums are what lies
// before its right edge less what lies before its left one. Modulo 2^64:
// the luma before an edge of a large image may not fit, a cell's does.
using BandEdges = BandEdgeSums;
static_assert(kBandEdges == kEdgeCount, "a band has an edge more than cells");

void SetEdge(BandEdges& edges, size_t k, uint64_t red, uint64_t green, uint64_t blue,
             uint64_t alpha) {
    edges.luma[k] = 299 * red + 587 * green + 114 * blue;
    edges.alpha[k] = alpha;
    if (k % (kCells / 2) == 0) {
        uint64_t* colour = edges.colour[k / (kCells / 2)];
        colour[0] = red;
        colour[1] = green;
        colour[2] = blue;
    }
}

#if defined(VORN_HAS_AVX2_ICON)
// With AVX2 what lies before every pixel first, all four planes in a
// register, then each edge from the pixels before it and its rest of the
// next, without a branch on where the edges fall (at 16 pixels a pixel or
// two apart, as the processor cannot foresee). The pixel past the band
// (which is zero) stands for an edge at its end.
BandEdges AlongBandAvx2(const uint32_t* band, size_t count, const Edges& across,
                        uint64_t* scratch) {
    BandEdgePlaces places;
    for (size_t k = 0; k < kEdgeCount; ++k) {
        places.offset[k] = across[k].index - across[0].index;
        places.rest[k] = across[k].rest;
    }
    BandEdges edges;
    BandEdgesAvx2(band, count, places, scratch, edges);
    return edges;
}
#endif

template <typename Sum>
BandEdges SumAlong(const Sum* band, const Edges& across) {
    BandEdges edges;
    uint64_t passed[kPlanes] = {};
    const uint32_t first = across[0].index;
    uint32_t x = first;
    for (size_t k = 0; k < kEdgeCount; ++k) {
        for (const uint32_t end = across[k].index; x < end; ++x) {
            const Sum* pixel = band + kPlanes * (x - first);
            for (size_t p = 0; p < kPlanes; ++p) {
                passed[p] += pixel[p];
            }
        }
        uint64_t before[kPlanes];
        for (size_t p = 0; p < kPlanes; ++p) {
            before[p] = passed[p] * kPixelSpan;
        }
        // Inside the band when it has a rest (an edge past it has none).
        if (const uint64_t rest = across[k].rest; rest != 0) {
            const Sum* pixel = band + kPlanes * (x - first);
            for (size_t p = 0; p < kPlanes; ++p) {
                before[p] += pixel[p] * rest;
            }
        }
        SetEdge(edges, k, before[0], before[1], before[2], before[3]);
    }
    return edges;
}

BandEdges AlongBand(const uint64_t* band, size_t, const Edges& across, uint64_t*) {
    return SumAlong(band, across);
}

// With SSE2 a pixel's four planes two by two in 64 bits: red and blue in one
// register, green and alpha in another.
BandEdges AlongBand(const uint32_t* band, size_t count, const Edges& across, uint64_t* scratch) {
    [[maybe_unused]] const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ICON)
    if (path == PixelPath::kAvx2) {
        return AlongBandAvx2(band, count, across, scratch);
    }
#endif
#if defined(__SSE2__)
    if (path == PixelPath::kPlain) {
        return SumAlong(band, across);
    }
    BandEdges edges;
    const __m128i low = _mm_set_epi32(0, -1, 0, -1);
    __m128i redBlue = _mm_setzero_si128();
    __m128i greenAlpha = _mm_setzero_si128();
    const uint32_t first = across[0].index;
    uint32_t x = first;
    auto load = [&](uint32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + kPlanes * (at - first)));
    };
    for (size_t k = 0; k < kEdgeCount; ++k) {
        for (const uint32_t end = across[k].index; x < end; ++x) {
            const __m128i pixel = load(x);
            redBlue = _mm_add_epi64(redBlue, _mm_and_si128(pixel, low));
            greenAlpha = _mm_add_epi64(greenAlpha, _mm_srli_epi64(pixel, 32));
        }
        static_assert(kPixelSpan == 1 << 10, "a pixel spans 2^10 units");
        __m128i beforeRedBlue = _mm_slli_epi64(redBlue, 10);
        __m128i beforeGreenAlpha = _mm_slli_epi64(greenAlpha, 10);
        // Inside the band when it has a rest (an edge past it has none).
        if (const uint32_t rest = across[k].rest; rest != 0) {
            const __m128i pixel = load(x);
            const __m128i times = _mm_set1_epi32(static_cast<int32_t>(rest));
            beforeRedBlue = _mm_add_epi64(beforeRedBlue, _mm_mul_epu32(pixel, times));
            beforeGreenAlpha =
                _mm_add_epi64(beforeGreenAlpha, _mm_mul_epu32(_mm_srli_epi64(pixel, 32), times));
        }
        uint64_t planes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes), beforeRedBlue);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 2), beforeGreenAlpha);
        SetEdge(edges, k, planes[0], planes[2], planes[1], planes[3]);
    }
    return edges;
#else
    return SumAlong(band, across);
#endif
}

// The cells with sums of type Sum in the bands: each of a band's pixels is
// at most the square's side times 255 * 255.
template <typename Sum>
Cells Reduce(const ImageView& image, const Square& square, uint32_t background, Sum* band,
             uint64_t* scratch) {
    const Edges across = EdgesAlong(square.left, square.side, image.width);
    const Edges down = EdgesAlong(square.top, square.side, image.height);
    const uint32_t first = across[0].index;
    const size_t count = across[kCells].index + (across[kCells].rest != 0 ? 1 : 0) - first;

    // Every cell weighs side * side units in all, transparent where it lies
    // beyond the image; laid over the background, what its alpha leaves
    // shows the background. Colour sums are in 255ths (alpha's unit), so a
    // cell's average red is its sum over `whole`.
    const int64_t whole = square.side * square.side * 255;
    // The luma of a cell is at most 255 * 1000 * whole; shifted to fit 20 bits.
    int shift = 0;
    while ((int64_t{255} * 1000 * whole) >> shift >= (int64_t{1} << 20)) {
        ++shift;
    }
    // A cell's luma over the background: its pixels' luma and 1000 times the
    // background where its alpha leaves it (299 + 587 + 114 = 1000).
    const int64_t everywhere = int64_t{1000} * background * whole;
    const int64_t perAlpha = int64_t{1000} * background;
    // White's luma, 1000 * 255, a unit of alpha: what a cell's cover weighs.
    constexpr int64_t kWhite = int64_t{1000} * 255;
    Cells cells;
    cells.wholeCover = static_cast<int32_t>((kWhite * whole) >> shift);
    std::array<std::array<int64_t, 3>, 4> quadrants{};
    for (size_t cy = 0; cy < kCells; ++cy) {
        // The pixel rows the band covers, each by its overlap with it.
        const int64_t top = down[cy].Position();
        const int64_t bottom = down[cy + 1].Position();
        const uint32_t endRow = down[cy + 1].index + (down[cy + 1].rest != 0 ? 1 : 0);
        SmallBuffer<BandRow, kBandRows> under(endRow - down[cy].index);
        BandRows rows{under.Data(), 0};
        for (uint32_t y = down[cy].index; y < endRow; ++y) {
            const int64_t weight = std::min(int64_t{y + 1} * kPixelSpan, bottom) -
                                   std::max(int64_t{y} * kPixelSpan, top);
            if (weight > 0) {
                under.Data()[rows.count++] = {image.rgba + (size_t{y} * image.width + first) * 4,
                                              static_cast<uint32_t>(weight)};
            }
        }
        SumBand(rows, count, band);
        std::fill_n(band + kPlanes * count, kPlanes, Sum{0});
        const BandEdges edges = AlongBand(band, count, across, scratch);
        for (size_t cx = 0; cx < kCells; ++cx) {
            const auto luma = static_cast<int64_t>(edges.luma[cx + 1] - edges.luma[cx]);
            const auto alpha = static_cast<int64_t>(edges.alpha[cx + 1] - edges.alpha[cx]);
            cells.luma[cy * kCells + cx] =
                static_cast<int32_t>((luma + everywhere - perAlpha * alpha) >> shift);
            cells.cover[cy * kCells + cx] = static_cast<int32_t>((kWhite * alpha) >> shift);
        }
        // The quadrants' colours, the left half of the band and the right,
        // each over the background where the alpha of its cells leaves it.
        for (size_t half = 0; half < 2; ++half) {
            const size_t left = half * kCells / 2, right = left + kCells / 2;
            const auto alpha = static_cast<int64_t>(edges.alpha[right] - edges.alpha[left]);
            const int64_t shown =
                int64_t{background} * (whole * static_cast<int64_t>(kCells / 2) - alpha);
            std::array<int64_t, 3>& quadrant = quadrants[(cy >= kCells / 2 ? 2 : 0) + half];
            for (size_t c = 0; c < 3; ++c) {
                quadrant[c] +=
                    static_cast<int64_t>(edges.colour[half + 1][c] - edges.colour[half][c]) + shown;
            }
        }
    }
    const int64_t quadrantWhole = whole * static_cast<int64_t>(kCells * kCells / 4);
    for (size_t q = 0; q < 4; ++q) {
        cells.quadrants[q].r = static_cast<int32_t>(RoundDiv(quadrants[q][0], quadrantWhole));
        cells.quadrants[q].g = static_cast<int32_t>(RoundDiv(quadrants[q][1], quadrantWhole));
        cells.quadrants[q].b = static_cast<int32_t>(RoundDiv(quadrants[q][2], quadrantWhole));
    }
    return cells;
}

}  // namespace

Cells ReduceToCells(const ImageView& image, const Square& square, uint32_t background) {
    // A band holds four sums for each pixel a cell reaches and one past them
    // (up to 256 of them on the stack); the AVX2 path keeps what lies before
    // each beside it. They fit 32 bits while the square's side (the most a
    // band's rows can weigh) times 255 * 255 does, as for images up to about
    // 1000 pixels; beyond, 64.
    constexpr size_t kOnStack = (256 + 1) * kPlanes;
    const size_t sums = (size_t{image.width} + 1) * kPlanes;
    if (uint64_t(square.side) * 255 * 255 <= UINT32_MAX) {
        SmallBuffer<uint32_t, kOnStack> band(sums);
        SmallBuffer<uint64_t, 2 * kOnStack> scratch(
            CurrentPixelPath() == PixelPath::kAvx2 ? 2 * sums : 0);
        return Reduce<uint32_t>(image, square, background, band.Data(), scratch.Data());
    }
    SmallBuffer<uint64_t, kOnStack> band(sums);
    return Reduce<uint64_t>(image, square, background, band.Data(), nullptr);
}

}  // namespace vorn::icon
