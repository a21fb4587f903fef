// The plate search's rows with AVX2 (avx2_rows.h), as its SSE2 loops with
// eight pixels at a time.
#include "avx2_rows.h"

#if defined(VORN_HAS_AVX2_ICON)

#include <immintrin.h>

#include <climits>

namespace vorn::icon {

namespace {

// Takes the top bit of each lane, so a comparison mask gives one bit a pixel, lane 0 in bit 0. The
// result is widened to 64 bits because callers shift it left by the pixel's column, which can pass
// 31.
VORN_AVX2 uint64_t BitsOf(__m256i lanes) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)))};
}

VORN_AVX2 __m256i Load(const uint8_t* pixels) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// The sum of the eight 32-bit lanes.
VORN_AVX2 uint64_t LaneSum(__m256i lanes) {
    // Added up in 64 bits after the store, so the sum of eight full lanes cannot wrap.
    alignas(32) uint32_t each[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(each), lanes);
    uint64_t sum = 0;
    for (const uint32_t lane : each) {
        sum += lane;
    }
    return sum;
}

// Per pixel of eight, all ones where its bit of the low eight of `bits` is
// set.
VORN_AVX2 __m256i LaneMasks(uint64_t bits) {
    // The arguments run from the highest lane down, so lane 0 tests bit 0, the leftmost pixel. For
    // bits of 5, lanes 0 and 2 come out all ones.
    const __m256i lanes = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
    const __m256i spread = _mm256_set1_epi32(static_cast<int32_t>(bits & 0xFF));
    return _mm256_cmpeq_epi32(_mm256_and_si256(spread, lanes), lanes);
}

}  // namespace

// Handles whole groups of eight and returns how many pixels that was: 20 for a width of 20 would
// overrun, so it returns 16 and leaves the last four to the caller. Bits are added to `bits`,
// never cleared, and the width must stay within 64, the pixels a set can hold.
VORN_AVX2 size_t SolidBitsAvx2(const uint8_t* row, size_t width, uint8_t solid, uint64_t& bits) {
    // Alpha in the top byte of each pixel's word: solid is at least
    // `solid` << 24, compared as signed once the top bit is flipped.
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    // With `solid` 128 this is 0x7FFFFFFF flipped, that is -1: alpha 128 flips to 0 or more and
    // passes, alpha 127 flips to at most -1 and does not. `solid` must be at least 1, as 0 wraps
    // to the largest value and nothing passes.
    const __m256i below =
        _mm256_set1_epi32(static_cast<int32_t>((uint32_t{solid} << 24) - 1) ^ INT32_MIN);
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        bits |= BitsOf(_mm256_cmpgt_epi32(_mm256_xor_si256(Load(row + 4 * x), flip), below)) << x;
    }
    return x;
}

VORN_AVX2 size_t PlateColouredBitsAvx2(const uint8_t* row, size_t width, uint32_t colour,
                                       int32_t within, uint64_t& bits, uint64_t& total) {
    const __m256i plate = _mm256_set1_epi32(static_cast<int32_t>(colour));
    // The alpha byte stays 0, so alpha gets no tolerance. `within` must fit a byte, or it would
    // spill into the next channel.
    const __m256i same = _mm256_set1_epi32(within | within << 8 | within << 16);
    const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    __m256i alphas = zero;
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i pixels = Load(row + 4 * x);
        // Saturated subtraction gives 0 in one direction, so the two together are the absolute
        // difference of each byte. With `within` 8, channels of 200 and 190 are 10 apart and leave
        // 2 in `beyond`, so the pixel is not near.
        const __m256i apart =
            _mm256_or_si256(_mm256_subs_epu8(pixels, plate), _mm256_subs_epu8(plate, pixels));
        const __m256i beyond = _mm256_subs_epu8(apart, same);
        const __m256i near = _mm256_cmpeq_epi32(_mm256_and_si256(beyond, colourBytes), zero);
        // Marks pixels whose alpha equals the top byte of `colour`; they are left out of the bits
        // even when their colour is near.
        const __m256i hidden = _mm256_cmpeq_epi32(_mm256_and_si256(beyond, alphaByte), zero);
        bits |= BitsOf(_mm256_andnot_si256(hidden, near)) << x;
        // Sums the alpha of every pixel here, whether near the colour or not.
        alphas = _mm256_add_epi32(alphas, _mm256_srli_epi32(pixels, 24));
    }
    total += LaneSum(alphas);
    return x;
}

VORN_AVX2 size_t DrawingRowAvx2(const uint8_t* row, size_t width, uint64_t plate, uint64_t edge,
                                uint8_t* out, uint64_t& removed) {
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
    __m256i sums = _mm256_setzero_si256();
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i pixels = Load(row + 4 * x);
        const __m256i alpha = _mm256_srli_epi32(pixels, 24);
        // The shift brings column x to bit 0, since LaneMasks looks at the low eight bits alone.
        const __m256i halved = LaneMasks(edge >> x);
        const __m256i gone = LaneMasks(plate >> x);
        // Adds the alpha as it was before removal. What the edge pixels lose by halving is not
        // part of `removed`.
        sums = _mm256_add_epi32(sums, _mm256_and_si256(gone, alpha));
        __m256i kept = _mm256_or_si256(_mm256_and_si256(halved, _mm256_srli_epi32(alpha, 1)),
                                       _mm256_andnot_si256(halved, alpha));
        // Applied after the halving, so a pixel in both sets ends with alpha 0. Its colour bytes
        // are kept.
        kept = _mm256_andnot_si256(gone, kept);
        const __m256i drawn =
            _mm256_or_si256(_mm256_and_si256(pixels, colours), _mm256_slli_epi32(kept, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), drawn);
    }
    removed += LaneSum(sums);
    return x;
}

}  // namespace vorn::icon

#endif
