// The SSE2 block scanner. A 32-bit build may run on a processor without
// SSE2, so there only this function is compiled for SSE2 (a target
// attribute, not a flag for the whole file: an inline function of a shared
// header compiled here must not come out with SSE2 instructions), and
// UsablePairBlockScan hands it out only after asking the processor.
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

// The 64 starts of the block at `at`, a lane of 16 at a time.
struct BlockLanes {
    __m128i lanes[4];
};

VORN_SSE2_FUNCTION inline BlockLanes PairBlock(const uint8_t* at, __m128i first, __m128i second) {
    return {{PairLanes(at, first, second), PairLanes(at + 16, first, second),
             PairLanes(at + 32, first, second), PairLanes(at + 48, first, second)}};
}

VORN_SSE2_FUNCTION inline __m128i AnyLane(const BlockLanes& block) {
    return _mm_or_si128(_mm_or_si128(block.lanes[0], block.lanes[1]),
                        _mm_or_si128(block.lanes[2], block.lanes[3]));
}

VORN_SSE2_FUNCTION inline uint64_t BlockMask(const BlockLanes& block) {
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(block.lanes[k]))} << (16 * k);
    }
    return mask;
}

}  // namespace

VORN_SSE2_FUNCTION uint64_t ScanPairBlocksSse2(const uint8_t* data, uint64_t base, uint64_t stop,
                                               uint8_t first, uint8_t second, uint64_t& mask) {
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
    // Every block below `stop` lies in memory the caller holds, so its offset
    // fits a size_t. Two blocks a turn, one test for both: a hit is rare.
    for (; base + 64 < stop; base += 128) {
        const uint8_t* at = data + static_cast<size_t>(base);
        const BlockLanes low = PairBlock(at, firsts, seconds);
        const BlockLanes high = PairBlock(at + 64, firsts, seconds);
        if (_mm_movemask_epi8(_mm_or_si128(AnyLane(low), AnyLane(high))) != 0) {
            mask = BlockMask(low);
            if (mask != 0) {
                return base;
            }
            mask = BlockMask(high);
            return base + 64;
        }
    }
    mask = 0;
    if (base < stop) {
        mask = BlockMask(PairBlock(data + static_cast<size_t>(base), firsts, seconds));
        if (mask == 0) {
            base += 64;
        }
    }
    return base;
}

}  // namespace vorn::checks

#endif
