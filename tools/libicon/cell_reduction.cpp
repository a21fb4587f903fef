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
    const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ROWS)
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
struct BandEdges {
    std::array<uint64_t, kEdgeCount> luma;
    std::array<uint64_t, kEdgeCount> alpha;
    std::array<std::array<uint64_t, 3>, 3> colour;
};

void SetEdge(BandEdges& edges, size_t k, uint64_t red, uint64_t green, uint64_t blue,
             uint64_t alpha) {
    edges.luma[k] = 299 * red + 587 * green + 114 * blue;
    edges.alpha[k] = alpha;
    if (k % (kCells / 2) == 0) {
        edges.colour[k / (kCells / 2)] = {red, green, blue};
    }
}

// What lies before each pixel of a band (`count` of them) along it, and
// before its end: plane p of the pixels before pixel x at prefix[kPlanes * x
// + p], in 64 bits.
template <typename Sum>
void SumBefore(const Sum* band, size_t count, uint64_t* prefix) {
    uint64_t passed[kPlanes] = {};
    for (size_t x = 0; x <= count; ++x) {
        for (size_t p = 0; p < kPlanes; ++p) {
            prefix[kPlanes * x + p] = passed[p];
            passed[p] += x < count ? band[kPlanes * x + p] : 0;
        }
    }
}

// With SSE2 a pixel's four planes two by two in 64 bits (with AVX2 all
// four at once).
void SumBefore(const uint32_t* band, size_t count, uint64_t* prefix) {
    const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ROWS)
    if (path == PixelPath::kAvx2) {
        return SumBeforeAvx2(band, count, prefix);
    }
#endif
#if defined(__SSE2__)
    if (path != PixelPath::kPlain) {
        const __m128i zero = _mm_setzero_si128();
        __m128i redGreen = zero;
        __m128i blueAlpha = zero;
        for (size_t x = 0;; ++x) {
            __m128i* at = reinterpret_cast<__m128i*>(prefix + kPlanes * x);
            _mm_storeu_si128(at, redGreen);
            _mm_storeu_si128(at + 1, blueAlpha);
            if (x == count) {
                return;
            }
            const __m128i pixel =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + kPlanes * x));
            redGreen = _mm_add_epi64(redGreen, _mm_unpacklo_epi32(pixel, zero));
            blueAlpha = _mm_add_epi64(blueAlpha, _mm_unpackhi_epi32(pixel, zero));
        }
    }
#endif
    SumBefore<uint32_t>(band, count, prefix);
}

// The band's edges from what lies before each of its pixels: before an
// edge inside pixel x lie the pixels before x and the edge's rest of x. An
// edge at the end of the band (one past the image among them) has no rest
// and may stand at the pixel past the band, which is zero. No branch on
// where the edges fall: at 16 pixels they fall a pixel or two apart, as
// the processor cannot foresee.
template <typename Sum>
BandEdges AlongBand(const Sum* band, size_t count, const Edges& across, uint64_t* prefix) {
    SumBefore(band, count, prefix);
    BandEdges edges;
    const uint32_t first = across[0].index;
    for (size_t k = 0; k < kEdgeCount; ++k) {
        const size_t at = kPlanes * (across[k].index - first);
        const uint64_t rest = across[k].rest;
        uint64_t before[kPlanes];
        for (size_t p = 0; p < kPlanes; ++p) {
            before[p] = prefix[at + p] * kPixelSpan + band[at + p] * rest;
        }
        SetEdge(edges, k, before[0], before[1], before[2], before[3]);
    }
    return edges;
}

// The cells with sums of type Sum in the bands: each of a band's pixels is
// at most the square's side times 255 * 255.
template <typename Sum>
Cells Reduce(const ImageView& image, const Square& square, uint32_t background, Sum* band,
             uint64_t* prefix) {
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
    Cells cells;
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
        const BandEdges edges = AlongBand(band, count, across, prefix);
        for (size_t cx = 0; cx < kCells; ++cx) {
            const auto luma = static_cast<int64_t>(edges.luma[cx + 1] - edges.luma[cx]);
            const auto alpha = static_cast<int64_t>(edges.alpha[cx + 1] - edges.alpha[cx]);
            cells.luma[cy * kCells + cx] =
                static_cast<int32_t>((luma + everywhere - perAlpha * alpha) >> shift);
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
    // (up to 256 of them on the stack), and what lies before each. They fit 32 bits while the
    // square's side (the most a band's rows can weigh) times 255 * 255 does, as for images up to
    // about 1000 pixels; beyond, 64.
    constexpr size_t kOnStack = (256 + 1) * kPlanes;
    const size_t sums = (size_t{image.width} + 1) * kPlanes;
    SmallBuffer<uint64_t, kOnStack> prefix(sums);
    if (uint64_t(square.side) * 255 * 255 <= UINT32_MAX) {
        SmallBuffer<uint32_t, kOnStack> band(sums);
        return Reduce<uint32_t>(image, square, background, band.Data(), prefix.Data());
    }
    SmallBuffer<uint64_t, kOnStack> band(sums);
    return Reduce<uint64_t>(image, square, background, band.Data(), prefix.Data());
}

}  // namespace vorn::icon
