// Pixels (red, green, blue, alpha bytes) as their colours times alpha and
// alpha itself, four at a time with SSE2: products of bytes fit 16 bits
// (255 * 255), so two pixels share a register. For the cell reduction and the
// plate search's reduction of large images.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace vorn::icon {

// Of four pixels, the first two and the last two: r a, g a, b a, a each, in
// 16 bits.
struct PremultipliedPairs {
    __m128i first;
    __m128i second;
};

inline PremultipliedPairs Premultiplied(__m128i four) {
    const __m128i zero = _mm_setzero_si128();
    // Per pixel: alpha for the colours, 1 for alpha itself.
    const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i one = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    auto times = [&](__m128i two) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xFF), 0xFF);
        return _mm_mullo_epi16(two, _mm_or_si128(_mm_and_si128(alpha, colours), one));
    };
    return {times(_mm_unpacklo_epi8(four, zero)), times(_mm_unpackhi_epi8(four, zero))};
}

}  // namespace vorn::icon

#endif
