// The starts of a two-byte pattern in a span of the examined file, one after
// another. Where the first byte is rare, memchr jumps from one to the next;
// where it is dense, a restart of memchr at each would cost more than it
// skips, and a block scanner tests 64 starts at once. The search measures
// which case it is in from the lengths of its jumps.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_pair_blocks.h"
#include "checks/byte_view.h"

namespace vorn::checks {

// When the search changes between jumping and scanning blocks.
struct PairSearchPolicy {
    // nullptr: jump only.
    PairBlockScan blocks = nullptr;
    // A jump shorter than this is a dense one...
    uint64_t denseGap = 0;
    // ...and this many dense jumps in a row hand over to blocks, at the last
    // one's first byte; 0: blocks from the start.
    uint32_t denseJumps = 1;
    // How far blocks go (at least one block) before jumps are tried again;
    // one dense jump then hands back.
    uint64_t blockRun = 0;

    // The best block scanner of this processor, and where the C library's
    // memchr is fast, jumps where they would average more than a few KiB.
    static PairSearchPolicy Adaptive();
};

class BytePairSearch {
  public:
    // The starts i in `span` whose bytes i and i + 1 are `first` and
    // `second`. Reads nothing outside `span`.
    BytePairSearch(const ByteView& span, uint8_t first, uint8_t second,
                   const PairSearchPolicy& policy = PairSearchPolicy::Adaptive());

    // The next start, in increasing order; nothing once there is none left.
    std::optional<uint64_t> Next();

  private:
    void ScanBlocks();

    ByteView m_span;
    uint8_t m_first;
    uint8_t m_second;
    PairSearchPolicy m_policy;
    // One past the last start: its second byte is the span's last.
    uint64_t m_end;
    // Blocks may start below this: each reads 65 bytes.
    uint64_t m_blockLimit;
    // Every start below m_next has been handed out, or ruled out.
    uint64_t m_next = 0;
    // While m_next is below it, blocks.
    uint64_t m_blocksUntil = 0;
    // Dense jumps in a row.
    uint32_t m_denseJumps = 0;
    // Starts found by a block and not yet handed out: bit k is m_maskBase + k.
    uint64_t m_maskBase = 0;
    uint64_t m_mask = 0;
};

}  // namespace vorn::checks
