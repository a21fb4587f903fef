// The loop of the block scanners, once for every instruction set. A
// scanner's file defines VORN_PAIR_BLOCKS_TARGET, its target attribute,
// before including this, and instantiates ScanPairBlocksWith with its lanes:
//   Lanes::Vector  a register of bytes;
//   Lanes::Block   the 64 starts of a block, 0xFF in byte k for a pair at k;
//   Splat(byte)    the register holding `byte` in every byte;
//   PairBlock(at, firsts, seconds)  the block at `at`, reading 65 bytes;
//   AnyPair(low, high)              whether either block holds a pair;
//   BlockMask(block)                the block's 64 bits.
// Everything here has internal linkage and comes out compiled for the
// including file's target only.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(VORN_PAIR_BLOCKS_TARGET)
#error "define VORN_PAIR_BLOCKS_TARGET before including byte_pair_blocks_loop.h"
#endif

namespace vorn::checks {

namespace {

// As PairBlockScan says.
template <typename Lanes>
VORN_PAIR_BLOCKS_TARGET inline uint64_t ScanPairBlocksWith(const uint8_t* data, uint64_t base,
                                                           uint64_t stop, uint8_t first,
                                                           uint8_t second, uint64_t& mask) {
    const typename Lanes::Vector firsts = Lanes::Splat(first);
    const typename Lanes::Vector seconds = Lanes::Splat(second);
    // Every block below `stop` lies in memory the caller holds, so its offset
    // fits a size_t. Two blocks a turn, one test for both: a hit is rare.
    for (; base + 64 < stop; base += 128) {
        const uint8_t* at = data + static_cast<size_t>(base);
        const typename Lanes::Block low = Lanes::PairBlock(at, firsts, seconds);
        const typename Lanes::Block high = Lanes::PairBlock(at + 64, firsts, seconds);
        if (Lanes::AnyPair(low, high)) {
            mask = Lanes::BlockMask(low);
            if (mask != 0) {
                return base;
            }
            mask = Lanes::BlockMask(high);
            return base + 64;
        }
    }
    mask = 0;
    if (base < stop) {
        mask =
            Lanes::BlockMask(Lanes::PairBlock(data + static_cast<size_t>(base), firsts, seconds));
        if (mask == 0) {
            base += 64;
        }
    }
    return base;
}

}  // namespace

}  // namespace vorn::checks
