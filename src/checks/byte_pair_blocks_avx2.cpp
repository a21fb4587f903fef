// The AVX2 block scanner of the 64-bit build. Only this function is compiled
// for AVX2 (a target attribute: an inline function of a shared header
// compiled here must not come out with AVX2 instructions), and
// UsablePairBlockScan hands it out only where the processor and the operating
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

// The 64 starts of the block at `at`, a lane of 32 at a time.
struct BlockLanes {
    __m256i lanes[2];
};

VORN_AVX2_FUNCTION inline BlockLanes PairBlock(const uint8_t* at, __m256i first, __m256i second) {
    return {{PairLanes(at, first, second), PairLanes(at + 32, first, second)}};
}

VORN_AVX2_FUNCTION inline __m256i AnyLane(const BlockLanes& block) {
    return _mm256_or_si256(block.lanes[0], block.lanes[1]);
}

VORN_AVX2_FUNCTION inline uint64_t BlockMask(const BlockLanes& block) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(block.lanes[0]))} |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(block.lanes[1]))} << 32;
}

}  // namespace

VORN_AVX2_FUNCTION uint64_t ScanPairBlocksAvx2(const uint8_t* data, uint64_t base, uint64_t stop,
                                               uint8_t first, uint8_t second, uint64_t& mask) {
    const __m256i firsts = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i seconds = _mm256_set1_epi8(static_cast<char>(second));
    // Every block below `stop` lies in memory the caller holds, so its offset
    // fits a size_t. Two blocks a turn, one test for both: a hit is rare.
    for (; base + 64 < stop; base += 128) {
        const uint8_t* at = data + static_cast<size_t>(base);
        const BlockLanes low = PairBlock(at, firsts, seconds);
        const BlockLanes high = PairBlock(at + 64, firsts, seconds);
        if (_mm256_movemask_epi8(_mm256_or_si256(AnyLane(low), AnyLane(high))) != 0) {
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
