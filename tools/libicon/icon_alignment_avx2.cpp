// The alpha sums of the visible part with AVX2 (avx2_rows.h).
#include "avx2_rows.h"

#if defined(VORN_HAS_AVX2_ICON)

#include <immintrin.h>

namespace vorn::icon {

// Adds each pixel's alpha to its column's sum and to `row`, eight pixels a step; for width 20 it
// returns 16, the last four not summed.
VORN_AVX2 size_t SumAlphaAvx2(const uint8_t* pixels, size_t width, uint32_t* columns,
                              uint32_t& row) {
    __m256i sums = _mm256_setzero_si256();
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        // Alpha is the high byte of each little-endian pixel, so the shift leaves 0 to 255.
        const __m256i alpha = _mm256_srli_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * x)), 24);
        __m256i* column = reinterpret_cast<__m256i*>(columns + x);
        _mm256_storeu_si256(column, _mm256_add_epi32(_mm256_loadu_si256(column), alpha));
        sums = _mm256_add_epi32(sums, alpha);
    }
    // The aligned store below faults without this alignment.
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
    for (const uint32_t lane : lanes) {
        row += lane;
    }
    return x;
}

}  // namespace vorn::icon

#endif
