// The band sums of the cell reduction with AVX2 (avx2_rows.h).
#include "avx2_rows.h"

#if defined(VORN_HAS_AVX2_ICON)

#include <immintrin.h>

namespace vorn::icon {

namespace {

// Of eight pixels, r a, g a, b a and a each in 16 bits, as SSE2's
// Premultiplied (premultiplied.h) gives them, lane by lane: pixels 0, 1 and
// 4, 5 in the first, 2, 3 and 6, 7 in the second.
struct PremultipliedQuads {
    __m256i first;
    __m256i second;
};

VORN_AVX2 __m256i TimesAlpha(__m256i two) {
    const __m256i colours =
        _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i one = _mm256_set_epi16(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(two, 0xFF), 0xFF);
    return _mm256_mullo_epi16(two, _mm256_or_si256(_mm256_and_si256(alpha, colours), one));
}

VORN_AVX2 PremultipliedQuads Premultiplied(__m256i eight) {
    const __m256i zero = _mm256_setzero_si256();
    return {TimesAlpha(_mm256_unpacklo_epi8(eight, zero)),
            TimesAlpha(_mm256_unpackhi_epi8(eight, zero))};
}

}  // namespace

VORN_AVX2 size_t SumBandAvx2(const BandRow* rows, size_t rowCount, size_t count, uint32_t* band) {
    size_t x = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 8 <= count; x += 8) {
        // sums[i] holds pixel i in its first lane and pixel 4 + i in its
        // second, its four planes in 32 bits.
        __m256i sums[4] = {zero, zero, zero, zero};
        for (size_t r = 0; r < rowCount; ++r) {
            const PremultipliedQuads quads = Premultiplied(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r].pixels + 4 * x)));
            const __m256i times = _mm256_set1_epi16(static_cast<int16_t>(rows[r].weight));
            const __m256i halves[2] = {quads.first, quads.second};
            for (size_t h = 0; h < 2; ++h) {
                const __m256i low = _mm256_mullo_epi16(halves[h], times);
                const __m256i high = _mm256_mulhi_epu16(halves[h], times);
                sums[2 * h] = _mm256_add_epi32(sums[2 * h], _mm256_unpacklo_epi16(low, high));
                sums[2 * h + 1] =
                    _mm256_add_epi32(sums[2 * h + 1], _mm256_unpackhi_epi16(low, high));
            }
        }
        // Pixels 0 and 1, 2 and 3 from the first lanes, 4 and 5, 6 and 7
        // from the second.
        __m256i* out = reinterpret_cast<__m256i*>(band + 4 * x);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(sums[0], sums[1], 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(sums[2], sums[3], 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(sums[0], sums[1], 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(sums[2], sums[3], 0x31));
    }
    return x;
}

// v times the constant of each 64-bit lane (below 2^32), modulo 2^64: the
// products of its low and of its high 32 bits.
VORN_AVX2 __m256i TimesConstants(__m256i v, __m256i constants) {
    const __m256i low = _mm256_mul_epu32(v, constants);
    const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(v, 32), constants);
    return _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
}

VORN_AVX2 void BandEdgesAvx2(const uint32_t* band, size_t count, const BandEdgePlaces& places,
                             uint64_t* scratch, BandEdgeSums& edges) {
    // Per pixel x: at scratch + 8 x what lies before it, at scratch + 8 x + 4
    // the pixel itself, each its red, green, blue and alpha in 64 bits.
    __m256i passed = _mm256_setzero_si256();
    for (size_t x = 0; x <= count; ++x) {
        const __m256i pixel =
            _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(band + 4 * x)));
        __m256i* at = reinterpret_cast<__m256i*>(scratch + 8 * x);
        _mm256_storeu_si256(at, passed);
        _mm256_storeu_si256(at + 1, pixel);
        passed = _mm256_add_epi64(passed, pixel);
    }
    const __m256i luma = _mm256_set_epi64x(0, 114, 587, 299);
    for (size_t k = 0; k < kBandEdges; ++k) {
        const __m256i* at =
            reinterpret_cast<const __m256i*>(scratch + 8 * size_t{places.offset[k]});
        // A pixel spans 2^10 units.
        const __m256i before = _mm256_add_epi64(
            _mm256_slli_epi64(_mm256_loadu_si256(at), 10),
            _mm256_mul_epu32(_mm256_loadu_si256(at + 1), _mm256_set1_epi64x(places.rest[k])));
        const __m256i weighed = TimesConstants(before, luma);
        const __m128i halves =
            _mm_add_epi64(_mm256_castsi256_si128(weighed), _mm256_extracti128_si256(weighed, 1));
        edges.luma[k] = static_cast<uint64_t>(_mm_cvtsi128_si64(halves)) +
                        static_cast<uint64_t>(_mm_extract_epi64(halves, 1));
        const __m128i blueAlpha = _mm256_extracti128_si256(before, 1);
        edges.alpha[k] = static_cast<uint64_t>(_mm_extract_epi64(blueAlpha, 1));
        if (k % 8 == 0) {
            const __m128i redGreen = _mm256_castsi256_si128(before);
            uint64_t* colour = edges.colour[k / 8];
            colour[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(redGreen));
            colour[1] = static_cast<uint64_t>(_mm_extract_epi64(redGreen, 1));
            colour[2] = static_cast<uint64_t>(_mm_cvtsi128_si64(blueAlpha));
        }
    }
}

}  // namespace vorn::icon

#endif
