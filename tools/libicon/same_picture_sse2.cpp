// The SSE2 count of the picture comparison, four pixels a register: the
// native build's baseline (the 32-bit Windows build has no SSE2 in its
// baseline and counts a pixel at a time).
#include "same_picture_parts.h"

#if defined(VORN_HAS_SSE2_PICTURE)

#include <emmintrin.h>

#define VORN_SAME_PICTURE_TARGET
#include "same_picture_lanes.h"

namespace vorn::icon::picture {

namespace {

struct Sse2Lanes {
    using Vector = __m128i;
    static constexpr size_t kPixels = 4;

    static __m128i Load(const uint8_t* pixels) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    }
    static __m128i WithFirstLeft(__m128i v) {
        return _mm_or_si128(_mm_slli_si128(v, 4), _mm_and_si128(v, _mm_set_epi32(0, 0, 0, -1)));
    }
    static __m128i Zero() { return _mm_setzero_si128(); }
    static __m128i Ones() { return _mm_set1_epi32(-1); }
    static __m128i Splat8(uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static __m128i Splat32(uint32_t word) { return _mm_set1_epi32(static_cast<int32_t>(word)); }
    static __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    static __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
    static __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
    static __m128i Equal32(__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); }
    static __m128i SubSaturated8(__m128i a, __m128i b) { return _mm_subs_epu8(a, b); }
    static __m128i Sign32(__m128i v) { return _mm_srai_epi32(v, 31); }
    static __m128i Minus32(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
    static uint32_t Bits(__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(v)));
    }
    static __m128i FromBits(uint32_t bits) {
        const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int32_t>(bits)), lanes),
                               lanes);
    }
    static uint32_t Sum32(__m128i v) {
        const __m128i pairs = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128i all = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(all));
    }
};

}  // namespace

PictureCounts CountPicturePixelsSse2(const ComparedImages& images) {
    return CountPixelsWith<Sse2Lanes>(images);
}

}  // namespace vorn::icon::picture

#endif
