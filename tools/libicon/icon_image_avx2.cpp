// Bitmap rows decoded with AVX2 (avx2_rows.h).
#include "avx2_rows.h"

#if defined(VORN_HAS_AVX2_ICON)

#include <immintrin.h>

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

// A palette's first 16 colours as four tables of 16 bytes, for a shuffle
// to look up: red, green, blue and alpha.
struct ByteTables {
    __m128i planes[4];
};

VORN_AVX2 ByteTables TablesOf(const uint8_t (*shown)[4]) {
    // Each register holds four colours; the shuffle puts each one's red,
    // green, blue and alpha in its four 32-bit lanes, then the four
    // registers are transposed.
    const __m128i apart = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m128i fours[4];
    for (size_t i = 0; i < 4; ++i) {
        fours[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shown[4 * i])),
                                    apart);
    }
    const __m128i low01 = _mm_unpacklo_epi32(fours[0], fours[1]);
    const __m128i high01 = _mm_unpackhi_epi32(fours[0], fours[1]);
    const __m128i low23 = _mm_unpacklo_epi32(fours[2], fours[3]);
    const __m128i high23 = _mm_unpackhi_epi32(fours[2], fours[3]);
    return {{_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
             _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)}};
}

// Sixteen 4-bit pixels (the eight bytes at `bits`) looked up in the
// tables, their alpha 0 where the mask's two bytes at `mask` have their
// bit set, stored as sixteen pixels at `out`.
VORN_AVX2 void SixteenNibblePixels(const ByteTables& tables, const uint8_t* bits,
                                   const uint8_t* mask, uint8_t* out) {
    const __m128i nibble = _mm_set1_epi8(0xF);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits));
    // The first pixel of each byte is in its high bits.
    const __m128i indices = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(bytes, 4), nibble),
                                              _mm_and_si128(bytes, nibble));
    const __m128i red = _mm_shuffle_epi8(tables.planes[0], indices);
    const __m128i green = _mm_shuffle_epi8(tables.planes[1], indices);
    const __m128i blue = _mm_shuffle_epi8(tables.planes[2], indices);
    // Each pixel's mask bit, pixel 0 at the high bit of the first byte.
    const __m128i places =
        _mm_setr_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i maskBytes = _mm_unpacklo_epi8(_mm_set1_epi8(static_cast<char>(mask[0])),
                                                _mm_set1_epi8(static_cast<char>(mask[1])));
    const __m128i spread =
        _mm_shuffle_epi8(maskBytes, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i hidden = _mm_cmpeq_epi8(_mm_and_si128(spread, places), places);
    const __m128i alpha = _mm_andnot_si128(hidden, _mm_shuffle_epi8(tables.planes[3], indices));
    const __m128i redGreen[2] = {_mm_unpacklo_epi8(red, green), _mm_unpackhi_epi8(red, green)};
    const __m128i blueAlpha[2] = {_mm_unpacklo_epi8(blue, alpha), _mm_unpackhi_epi8(blue, alpha)};
    __m128i* pixels = reinterpret_cast<__m128i*>(out);
    for (size_t h = 0; h < 2; ++h) {
        _mm_storeu_si128(pixels + 2 * h, _mm_unpacklo_epi16(redGreen[h], blueAlpha[h]));
        _mm_storeu_si128(pixels + 2 * h + 1, _mm_unpackhi_epi16(redGreen[h], blueAlpha[h]));
    }
}

}  // namespace

VORN_AVX2 size_t PaletteRowAvx2(const uint8_t* bits, uint16_t bitCount, uint32_t width,
                                const uint8_t (*shown)[4], const uint8_t* mask, uint8_t* out) {
    if (bitCount != 8 && bitCount != 4) {
        return 0;
    }
    const int* colours = reinterpret_cast<const int*>(shown);
    size_t x = 0;
    // 4 bits: sixteen pixels at a time by shuffles, the rest eight at a
    // time gathered.
    if (bitCount == 4 && width >= 16) {
        const ByteTables tables = TablesOf(shown);
        for (; x + 16 <= width; x += 16) {
            SixteenNibblePixels(tables, bits + x / 2, mask + x / 8, out + 4 * x);
        }
    }
    // 8 bits: each colour looked up on its own (faster than a gather on
    // some processors), the eight stored at once with the mask's alpha.
    if (bitCount == 8) {
        for (; x + 8 <= width; x += 8) {
            alignas(32) uint32_t eight[8];
            for (size_t i = 0; i < 8; ++i) {
                __builtin_memcpy(&eight[i], shown[bits[x + i]], 4);
            }
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(out + 4 * x),
                _mm256_andnot_si256(HiddenAlpha(mask[x / 8]),
                                    _mm256_load_si256(reinterpret_cast<const __m256i*>(eight))));
        }
        return x;
    }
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
    const __m128i both =
        _mm_or_si128(_mm256_castsi256_si128(any), _mm256_extracti128_si256(any, 1));
    const __m128i four = _mm_or_si128(both, _mm_srli_si128(both, 8));
    const __m128i two = _mm_or_si128(four, _mm_srli_si128(four, 4));
    anyAlpha =
        static_cast<uint8_t>(anyAlpha | (static_cast<uint32_t>(_mm_cvtsi128_si32(two)) >> 24));
    return x;
}

}  // namespace vorn::icon

#endif
