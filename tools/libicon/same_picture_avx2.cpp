// The AVX2 count of the picture comparison of the 64-bit build, eight
// pixels a register. Only its functions are compiled for AVX2 (a target
// attribute: an inline function of a shared header compiled here must not
// come out with AVX2 instructions), and it is run only where the processor
// and the operating system support it (IsUsable(PixelPath::kAvx2)).
#include "same_picture_parts.h"

#if defined(VORN_HAS_AVX2_ICON)

#include <immintrin.h>

// Has to come before the include, which stops the build without it and puts this attribute on the
// counting templates it defines.
#define VORN_SAME_PICTURE_TARGET VORN_AVX2
#include "same_picture_lanes.h"

namespace vorn::icon::picture {

namespace {

// The operations the shared counting loop is built from, passed as a template argument. Each
// function carries the target attribute itself, because AVX2 intrinsics cannot be inlined into a
// function compiled without it.
struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr size_t kPixels = 8;

    // Must accept any address: the loop also loads from one pixel to the left, four bytes before
    // the register's own pixels.
    VORN_SAME_PICTURE_TARGET static __m256i Load(const uint8_t* pixels) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    }
    // Pixels a b c d e f g h become a a b c d e f g. The permutation works across the two 128-bit
    // halves, which a byte shift of the register would not.
    VORN_SAME_PICTURE_TARGET static __m256i WithFirstLeft(__m256i v) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    }
    VORN_SAME_PICTURE_TARGET static __m256i Zero() { return _mm256_setzero_si256(); }
    VORN_SAME_PICTURE_TARGET static __m256i Ones() { return _mm256_set1_epi32(-1); }
    VORN_SAME_PICTURE_TARGET static __m256i Splat8(uint8_t byte) {
        return _mm256_set1_epi8(static_cast<char>(byte));
    }
    VORN_SAME_PICTURE_TARGET static __m256i Splat32(uint32_t word) {
        return _mm256_set1_epi32(static_cast<int32_t>(word));
    }
    VORN_SAME_PICTURE_TARGET static __m256i And(__m256i a, __m256i b) {
        return _mm256_and_si256(a, b);
    }
    VORN_SAME_PICTURE_TARGET static __m256i AndNot(__m256i a, __m256i b) {
        return _mm256_andnot_si256(a, b);
    }
    VORN_SAME_PICTURE_TARGET static __m256i Or(__m256i a, __m256i b) {
        return _mm256_or_si256(a, b);
    }
    VORN_SAME_PICTURE_TARGET static __m256i Xor(__m256i a, __m256i b) {
        return _mm256_xor_si256(a, b);
    }
    VORN_SAME_PICTURE_TARGET static __m256i Equal32(__m256i a, __m256i b) {
        return _mm256_cmpeq_epi32(a, b);
    }
    VORN_SAME_PICTURE_TARGET static __m256i SubSaturated8(__m256i a, __m256i b) {
        return _mm256_subs_epu8(a, b);
    }
    // Alpha is the top byte of the word, so its highest bit fills the lane: alpha 128 gives all
    // ones, 127 gives 0.
    VORN_SAME_PICTURE_TARGET static __m256i Sign32(__m256i v) { return _mm256_srai_epi32(v, 31); }
    // Doubles as the counter: subtracting a mask lane of -1 adds one.
    VORN_SAME_PICTURE_TARGET static __m256i Minus32(__m256i a, __m256i b) {
        return _mm256_sub_epi32(a, b);
    }
    VORN_SAME_PICTURE_TARGET static uint32_t Bits(__m256i v) {
        return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(v)));
    }
    // The inverse of Bits for masks: 6 sets lanes 1 and 2.
    VORN_SAME_PICTURE_TARGET static __m256i FromBits(uint32_t bits) {
        const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        return _mm256_cmpeq_epi32(
            _mm256_and_si256(_mm256_set1_epi32(static_cast<int32_t>(bits)), lanes), lanes);
    }
    // Folds the register in half three times. Lanes 1 to 8 give 6 8 10 12, then 16 20 16 20, then
    // 36 in each lane, of which the lowest is returned.
    VORN_SAME_PICTURE_TARGET static uint32_t Sum32(__m256i v) {
        const __m128i halves =
            _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        const __m128i pairs =
            _mm_add_epi32(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128i all = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(all));
    }
};

}  // namespace

// The one function here with external linkage, reached through the pointer CountOf returns.
// Whether the nearest-colour or the step-bound loop runs is decided inside, by `images.few`.
VORN_SAME_PICTURE_TARGET PictureCounts CountPicturePixelsAvx2(const ComparedImages& images) {
    return CountPixelsWith<Avx2Lanes>(images);
}

}  // namespace vorn::icon::picture

#endif
