// The AVX2 block scanner of the 64-bit build. Only this function is compiled
// for AVX2 (a target attribute: an inline function of a shared header
// compiled here must not come out with AVX2 instructions), and
// BestPairBlockScan hands it out only where the processor and the operating
// system support it.
#include "checks/byte_pair_blocks.h"

#if defined(VORN_HAS_AVX2_PAIR_BLOCKS)

#include <immintrin.h>

#include <cstddef>

#define VORN_AVX2_FUNCTION __attribute__((target("avx2")))

namespace vorn::checks {

namespace {

// The 32 starts at `at`: 0xFF in byte k when the bytes at k and k + 1 are
// the pair. Reads the 33 bytes from `at`.
VORN_AVX2_FUNCTION inline __m256i PairLanes(const uint8_t* at, __m256i first, __m256i second) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second));
}

VORN_AVX2_FUNCTION inline uint64_t LaneBits(__m256i lanes, int shift) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lanes))} << shift;
}

}  // namespace

VORN_AVX2_FUNCTION uint64_t ScanPairBlocksAvx2(const uint8_t* data, uint64_t base, uint64_t stop,
                                               uint8_t first, uint8_t second, uint64_t& mask) {
    const __m256i firsts = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i seconds = _mm256_set1_epi8(static_cast<char>(second));
    // Every block below `stop` lies in memory the caller holds, so its offset
    // fits a size_t.
    for (; base < stop; base += 64) {
        const uint8_t* block = data + static_cast<size_t>(base);
        const __m256i lanes0 = PairLanes(block, firsts, seconds);
        const __m256i lanes1 = PairLanes(block + 32, firsts, seconds);
        // One test per block; the mask is put together only for a hit.
        const __m256i any = _mm256_or_si256(lanes0, lanes1);
        if (_mm256_testz_si256(any, any) == 0) {
            mask = LaneBits(lanes0, 0) | LaneBits(lanes1, 32);
            return base;
        }
    }
    mask = 0;
    return base;
}

}  // namespace vorn::checks

#endif
