// Block scanners for a two-byte pattern: each tests the 64 starts of a block
// at once and reports the block's hits as a bit mask. They are to
// BytePairSearch what memchr is to ByteView::Find: they read only the span
// they are handed, which the caller has checked.
#pragma once

#include <cstdint>

namespace vorn::checks {

// Examines the blocks at `base`, `base` + 64, ... while the block's base is
// below `stop`; the block at b holds the starts b to b + 63 and reads the 65
// bytes from `data` + b, so every base below `stop` must have 65 bytes there.
// Bit k of a block's mask is set when the bytes at b + k and b + k + 1 are
// `first` and `second`. Returns the base of the first block with a hit and
// sets `mask` to its mask; otherwise returns the first base not below `stop`
// and sets `mask` to 0.
using PairBlockScan = uint64_t (*)(const uint8_t* data, uint64_t base, uint64_t stop, uint8_t first,
                                   uint8_t second, uint64_t& mask);

// The SSE2 scanner, 16 bytes at a time. Built on every x86 target; on a
// 32-bit one it may run only where the processor has SSE2.
#if defined(__x86_64__) || defined(__i386__)
#define VORN_HAS_SSE2_PAIR_BLOCKS 1
uint64_t ScanPairBlocksSse2(const uint8_t* data, uint64_t base, uint64_t stop, uint8_t first,
                            uint8_t second, uint64_t& mask);
#endif

// The AVX2 scanner, 32 bytes at a time, of the 64-bit build; it may run only
// where the processor has AVX2 and the operating system saves its registers.
#if defined(__x86_64__)
#define VORN_HAS_AVX2_PAIR_BLOCKS 1
uint64_t ScanPairBlocksAvx2(const uint8_t* data, uint64_t base, uint64_t stop, uint8_t first,
                            uint8_t second, uint64_t& mask);
#endif

enum class PairBlocks { kSse2, kAvx2 };

// The scanner when this build has it and the processor running it can run
// it; nullptr otherwise. Asks the processor once per process.
PairBlockScan UsablePairBlockScan(PairBlocks kind);

// The fastest usable scanner, or nullptr when there is none.
PairBlockScan BestPairBlockScan();

}  // namespace vorn::checks
