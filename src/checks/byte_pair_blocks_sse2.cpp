// The SSE2 block scanner. A 32-bit build may run on a processor without
// SSE2, so there only its functions are compiled for SSE2 (a target
// attribute, not a flag for the whole file: an inline function of a shared
// header compiled here must not come out with SSE2 instructions), and
// UsablePairBlockScan hands it out only after asking the processor.
#include "checks/byte_pair_blocks.h"

#if defined(VORN_HAS_SSE2_PAIR_BLOCKS)

#include <emmintrin.h>

#if defined(__SSE2__)
#define VORN_PAIR_BLOCKS_TARGET
#else
#define VORN_PAIR_BLOCKS_TARGET __attribute__((target("sse2")))
#endif
#include "checks/byte_pair_blocks_loop.h"

namespace vorn::checks {

namespace {

// The 64 starts of a block, a lane of 16 at a time.
struct Sse2Lanes {
    using Vector = __m128i;
    struct Block {
        __m128i lanes[4];
    };

    VORN_PAIR_BLOCKS_TARGET static __m128i Splat(uint8_t byte) {
        return _mm_set1_epi8(static_cast<char>(byte));
    }

    // The 16 starts at `at`: 0xFF in byte k when the bytes at k and k + 1
    // are the pair. Reads the 17 bytes from `at`.
    VORN_PAIR_BLOCKS_TARGET static __m128i PairLanes(const uint8_t* at, __m128i first,
                                                     __m128i second) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second));
    }

    VORN_PAIR_BLOCKS_TARGET static Block PairBlock(const uint8_t* at, __m128i first,
                                                   __m128i second) {
        return {{PairLanes(at, first, second), PairLanes(at + 16, first, second),
                 PairLanes(at + 32, first, second), PairLanes(at + 48, first, second)}};
    }

    VORN_PAIR_BLOCKS_TARGET static __m128i AnyLane(const Block& block) {
        return _mm_or_si128(_mm_or_si128(block.lanes[0], block.lanes[1]),
                            _mm_or_si128(block.lanes[2], block.lanes[3]));
    }

    VORN_PAIR_BLOCKS_TARGET static bool AnyPair(const Block& low, const Block& high) {
        return _mm_movemask_epi8(_mm_or_si128(AnyLane(low), AnyLane(high))) != 0;
    }

    VORN_PAIR_BLOCKS_TARGET static uint64_t BlockMask(const Block& block) {
        uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(block.lanes[k]))} << (16 * k);
        }
        return mask;
    }
};

}  // namespace

VORN_PAIR_BLOCKS_TARGET uint64_t ScanPairBlocksSse2(const uint8_t* data, uint64_t base,
                                                    uint64_t stop, uint8_t first, uint8_t second,
                                                    uint64_t& mask) {
    return ScanPairBlocksWith<Sse2Lanes>(data, base, stop, first, second, mask);
}

}  // namespace vorn::checks

#endif
