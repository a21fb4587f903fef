// The SSE2 block scanner. A 32-bit build may run on a processor without
// SSE2, so there only this function is compiled for SSE2 (a target
// attribute, not a flag for the whole file: an inline function of a shared
// header compiled here must not come out with SSE2 instructions), and
// BestPairBlockScan hands it out only after asking the processor.
#include "checks/byte_pair_blocks.h"

#if defined(VORN_HAS_SSE2_PAIR_BLOCKS)

#include <emmintrin.h>

#include <cstddef>

#if defined(__SSE2__)
#define VORN_SSE2_FUNCTION
#else
#define VORN_SSE2_FUNCTION __attribute__((target("sse2")))
#endif

namespace vorn::checks {

namespace {

// The 16 starts at `at`: 0xFF in byte k when the bytes at k and k + 1 are
// the pair. Reads the 17 bytes from `at`.
VORN_SSE2_FUNCTION inline __m128i PairLanes(const uint8_t* at, __m128i first, __m128i second) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    return _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second));
}

VORN_SSE2_FUNCTION inline uint64_t LaneBits(__m128i lanes, int shift) {
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(lanes))} << shift;
}

}  // namespace

VORN_SSE2_FUNCTION uint64_t ScanPairBlocksSse2(const uint8_t* data, uint64_t base, uint64_t stop,
                                               uint8_t first, uint8_t second, uint64_t& mask) {
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
    // Every block below `stop` lies in memory the caller holds, so its offset
    // fits a size_t.
    for (; base < stop; base += 64) {
        const uint8_t* block = data + static_cast<size_t>(base);
        const __m128i lanes0 = PairLanes(block, firsts, seconds);
        const __m128i lanes1 = PairLanes(block + 16, firsts, seconds);
        const __m128i lanes2 = PairLanes(block + 32, firsts, seconds);
        const __m128i lanes3 = PairLanes(block + 48, firsts, seconds);
        // One test per block; the mask is put together only for a hit.
        const __m128i any =
            _mm_or_si128(_mm_or_si128(lanes0, lanes1), _mm_or_si128(lanes2, lanes3));
        if (_mm_movemask_epi8(any) != 0) {
            mask = LaneBits(lanes0, 0) | LaneBits(lanes1, 16) | LaneBits(lanes2, 32) |
                   LaneBits(lanes3, 48);
            return base;
        }
    }
    mask = 0;
    return base;
}

}  // namespace vorn::checks

#endif
