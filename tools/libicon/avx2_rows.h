// The AVX2 loops of the 64-bit build, eight pixels at a time (pixel_paths.h):
// each does what the SSE2 loop of the same name does with twice the width,
// for the whole multiples of eight it is handed, and returns how far it got
// so that the caller finishes the row as before (avx2_target.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "avx2_target.h"

namespace vorn::icon {

// A pixel row under a row of cells (cell_reduction.cpp), from the first
// pixel any cell reaches, and how much of it lies in the row of cells.
struct BandRow {
    const uint8_t* pixels;
    uint32_t weight;
};

// What lies before each edge of a band (cell_reduction.cpp), its pixels
// summed along it, modulo 2^64: per edge the luma 299 r + 587 g + 114 b
// and the alpha, and at the quadrants' edges (0, 8 and 16) red, green and
// blue themselves.
constexpr size_t kBandEdges = 17;
struct BandEdgeSums {
    uint64_t luma[kBandEdges];
    uint64_t alpha[kBandEdges];
    uint64_t colour[3][3];
};
// Where the edges fall: `rest` units (of 1024 a pixel) into the pixel
// `offset` pixels from the band's first.
struct BandEdgePlaces {
    uint32_t offset[kBandEdges];
    uint32_t rest[kBandEdges];
};

#if defined(VORN_HAS_AVX2_ICON)

// The band's sums of the pixels before `count`, four planes a pixel: each
// row's red, green and blue times alpha times the row's weight, and alpha
// times the weight.
size_t SumBandAvx2(const BandRow* rows, size_t rowCount, size_t count, uint32_t* band);

// The edges of the band's `count` pixels and the zero one past them (four
// 32-bit planes each); `scratch` has room for 8 (count + 1) values.
void BandEdgesAvx2(const uint32_t* band, size_t count, const BandEdgePlaces& places,
                   uint64_t* scratch, BandEdgeSums& edges);

// LowFrequencies<16> (low_frequencies.h) of 16 x 16 cells, each of
// magnitude at most 2^20 (as ReduceToCells gives them), into `dct`
// (64 values): the same integers, summed as doubles four at a time. No
// product or sum reaches 2^53 (the row pass stays below 8 * 2^21 * 4096 =
// 2^36, the column pass below 8 * 2^37 * 4096 = 2^52), so each is exact.
void LowFrequenciesAvx2(const int32_t* cells, int64_t* dct);

// A bitmap row of 4 or 8 bits a pixel (icon_image.cpp), eight or sixteen
// pixels at a time: each the colour `shown` lists for its index (256
// entries), its alpha 0 where the row's mask has its bit set.
size_t PaletteRowAvx2(const uint8_t* bits, uint16_t bitCount, uint32_t width,
                      const uint8_t (*shown)[4], const uint8_t* mask, uint8_t* out);

// A row of 32 bits a pixel, blue, green, red and alpha each, as red, green,
// blue and alpha; the bits set in any of those pixels' alpha are added to
// `anyAlpha`.
size_t ColourRowAvx2(const uint8_t* bits, uint32_t width, uint8_t* out, uint8_t& anyAlpha);

// Rows of the plate search (plate.cpp), at most 64 pixels: those of at
// least `solid` alpha as bits, added to `bits`.
size_t SolidBitsAvx2(const uint8_t* row, size_t width, uint8_t solid, uint64_t& bits);
// Those that show and whose colour bytes lie within `within` of
// `colour`'s (red, green and blue in its low three bytes) as bits, added to
// `bits`; their alpha added to `total`.
size_t PlateColouredBitsAvx2(const uint8_t* row, size_t width, uint32_t colour, int32_t within,
                             uint64_t& bits, uint64_t& total);
// The drawing's row: transparent where `plate` has a pixel's bit, at half
// its alpha where `edge` has; the alpha taken away added to `removed`.
size_t DrawingRowAvx2(const uint8_t* row, size_t width, uint64_t plate, uint64_t edge, uint8_t* out,
                      uint64_t& removed);

// The alpha of a row's pixels (icon_alignment.cpp) added to the columns'
// sums, and their sum to `row`.
size_t SumAlphaAvx2(const uint8_t* pixels, size_t width, uint32_t* columns, uint32_t& row);

#endif

}  // namespace vorn::icon
