// The AVX2 block scanner of the 64-bit build. Only its functions are compiled
// for AVX2 (a target attribute: an inline function of a shared header
// compiled here must not come out with AVX2 instructions), and
// UsablePairBlockScan hands it out only where the processor and the operating
// system support it.
#include "checks/byte_pair_blocks.h"

#if defined(VORN_HAS_AVX2_PAIR_BLOCKS)

#include <immintrin.h>

#define VORN_PAIR_BLOCKS_TARGET __attribute__((target("avx2")))
#include "checks/byte_pair_blocks_loop.h"

namespace vorn::checks {

namespace {

// The 64 starts of a block, a lane of 32 at a time.
struct Avx2Lanes {
    using Vector = __m256i;
    struct Block {
        __m256i lanes[2];
    };

    VORN_PAIR_BLOCKS_TARGET static __m256i Splat(uint8_t byte) {
        return _mm256_set1_epi8(static_cast<char>(byte));
    }

    // The 32 starts at `at`: 0xFF in byte k when the bytes at k and k + 1
    // are the pair. Reads the 33 bytes from `at`.
    VORN_PAIR_BLOCKS_TARGET static __m256i PairLanes(const uint8_t* at, __m256i first,
                                                     __m256i second) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        return _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second));
    }

    VORN_PAIR_BLOCKS_TARGET static Block PairBlock(const uint8_t* at, __m256i first,
                                                   __m256i second) {
        return {{PairLanes(at, first, second), PairLanes(at + 32, first, second)}};
    }

    VORN_PAIR_BLOCKS_TARGET static bool AnyPair(const Block& low, const Block& high) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(low.lanes[0], low.lanes[1]),
                                            _mm256_or_si256(high.lanes[0], high.lanes[1]));
        return _mm256_movemask_epi8(any) != 0;
    }

    VORN_PAIR_BLOCKS_TARGET static uint64_t BlockMask(const Block& block) {
        return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(block.lanes[0]))} |
               uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(block.lanes[1]))} << 32;
    }
};

}  // namespace

VORN_PAIR_BLOCKS_TARGET uint64_t ScanPairBlocksAvx2(const uint8_t* data, uint64_t base,
                                                    uint64_t stop, uint8_t first, uint8_t second,
                                                    uint64_t& mask) {
    return ScanPairBlocksWith<Avx2Lanes>(data, base, stop, first, second, mask);
}

}  // namespace vorn::checks

#endif
