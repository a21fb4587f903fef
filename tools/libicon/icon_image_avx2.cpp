// Bitmap rows decoded with AVX2 (avx2_rows.h).
#include "avx2_rows.h"

#if defined(VORN_HAS_AVX2_ROWS)

#include <immintrin.h>

#define VORN_AVX2 __attribute__((target("avx2")))

namespace vorn::icon {

namespace {

// The eight palette indices of 4-bit pixels at `bits` (four bytes), the
// first pixel of each byte in its high bits.
VORN_AVX2 __m256i NibbleIndices(const uint8_t* bits) {
    int32_t four = 0;
    __builtin_memcpy(&four, bits, 4);
    const __m128i doubled = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_cvtsi32_si128(four));
    const __m256i bytes = _mm256_cvtepu8_epi32(doubled);
    return _mm256_and_si256(_mm256_srlv_epi32(bytes, _mm256_set_epi32(0, 4, 0, 4, 0, 4, 0, 4)),
                            _mm256_set1_epi32(0xF));
}

// All ones in the alpha byte of each of eight pixels whose bit of `mask` is
// set, pixel 0 at its high bit.
VORN_AVX2 __m256i HiddenAlpha(uint8_t mask) {
    const __m256i places = _mm256_set_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i hidden =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(mask), places), places);
    return _mm256_and_si256(hidden, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

}  // namespace

VORN_AVX2 size_t PaletteRowAvx2(const uint8_t* bits, uint16_t bitCount, uint32_t width,
                                const uint8_t (*shown)[4], const uint8_t* mask, uint8_t* out) {
    if (bitCount != 8 && bitCount != 4) {
        return 0;
    }
    const int* colours = reinterpret_cast<const int*>(shown);
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i indices =
            bitCount == 8
                ? _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + x)))
                : NibbleIndices(bits + x / 2);
        const __m256i pixels = _mm256_i32gather_epi32(colours, indices, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_andnot_si256(HiddenAlpha(mask[x / 8]), pixels));
    }
    return x;
}

VORN_AVX2 size_t ColourRowAvx2(const uint8_t* bits, uint32_t width, uint8_t* out,
                               uint8_t& anyAlpha) {
    // Per pixel blue and red exchanged.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2,
                                           1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    __m256i any = _mm256_setzero_si256();
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits + 4 * x));
        any = _mm256_or_si256(any, eight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_shuffle_epi8(eight, order));
    }
    // The alpha bytes of the eight lanes, or-ed.
    const __m128i both = _mm_or_si128(_mm256_castsi256_si128(any), _mm256_extracti128_si256(any, 1));
    const __m128i four = _mm_or_si128(both, _mm_srli_si128(both, 8));
    const __m128i two = _mm_or_si128(four, _mm_srli_si128(four, 4));
    anyAlpha = static_cast<uint8_t>(anyAlpha | (static_cast<uint32_t>(_mm_cvtsi128_si32(two)) >> 24));
    return x;
}

}  // namespace vorn::icon

#endif
