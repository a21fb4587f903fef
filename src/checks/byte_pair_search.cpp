// The search for a two-byte pattern, switching between memchr jumps and
// block scans by the density it meets.
#include "checks/byte_pair_search.h"

#include <algorithm>

namespace vorn::checks {

namespace {

// Bytes a block examines: its 64 starts and the second byte of the last.
constexpr uint64_t kBlockStarts = 64;
constexpr uint64_t kBlockBytes = kBlockStarts + 1;

// A jump costs about 10 ns more than the bytes it skips would take in
// blocks, which read at memchr's rate: below a few KiB per jump, blocks are
// faster (bench/scan_bench.cpp measures it over densities).
constexpr uint64_t kDenseGap = 2048;
constexpr uint32_t kDenseJumps = 4;
// Jumps are tried again after this: rarely enough to cost nothing where the
// bytes stay dense, soon enough where they thin out.
constexpr uint64_t kBlockRun = 256 * 1024;

#if defined(_WIN32)
// The Windows C runtime's memchr reads a few bytes at a time (4 GiB/s under
// Wine, against some 30 for SSE2 blocks), so blocks win at any density.
constexpr uint32_t kJumpsBeforeBlocks = 0;
#else
constexpr uint32_t kJumpsBeforeBlocks = kDenseJumps;
#endif

}  // namespace

PairSearchPolicy PairSearchPolicy::Adaptive() {
    return PairSearchPolicy{BestPairBlockScan(), kDenseGap, kJumpsBeforeBlocks, kBlockRun};
}

BytePairSearch::BytePairSearch(const ByteView& span, uint8_t first, uint8_t second,
                               const PairSearchPolicy& policy)
    : m_span(span),
      m_first(first),
      m_second(second),
      m_policy(policy),
      m_end(span.Empty() ? 0 : span.Size() - 1),
      m_blockLimit(span.Size() >= kBlockBytes ? span.Size() - kBlockBytes + 1 : 0) {}

std::optional<uint64_t> BytePairSearch::Next() {
    for (;;) {
        if (m_mask != 0) {
            const uint64_t start = m_maskBase + static_cast<uint64_t>(__builtin_ctzll(m_mask));
            m_mask &= m_mask - 1;
            return start;
        }
        if (m_next >= m_end) {
            return std::nullopt;
        }
        if (m_next < m_blocksUntil) {
            ScanBlocks();
            continue;
        }
        // Dense where blocks can go: they take over at m_next.
        if (m_policy.blocks != nullptr && m_denseJumps >= m_policy.denseJumps &&
            m_next < m_blockLimit) {
            // At least one block, and no sum that wraps.
            m_blocksUntil =
                m_next + std::clamp<uint64_t>(m_policy.blockRun, 1, UINT64_MAX - m_next);
            continue;
        }
        const std::optional<uint64_t> hit = m_span.Find(m_first, m_next, m_end);
        if (!hit) {
            m_next = m_end;
            return std::nullopt;
        }
        if (*hit - m_next >= m_policy.denseGap) {
            m_denseJumps = 0;
        } else if (m_denseJumps < m_policy.denseJumps) {
            ++m_denseJumps;
            if (m_denseJumps == m_policy.denseJumps) {
                // Blocks examine the hit themselves.
                m_next = *hit;
                continue;
            }
        }
        m_next = *hit + 1;
        // The hit lies before m_end, so its second byte is inside.
        if (m_span.ReadU8(*hit + 1) == m_second) {
            return *hit;
        }
    }
}

void BytePairSearch::ScanBlocks() {
    // The run ends where it was meant to or where the next block would not
    // fit; the starts after that are left to jumps.
    const uint64_t stop = std::min(m_blocksUntil, m_blockLimit);
    // Blocks at 64-byte addresses, starting with the one that holds m_next
    // when it lies inside; its starts before m_next are dropped.
    const uint64_t skew = reinterpret_cast<uintptr_t>(m_span.Data() + m_next) % kBlockStarts;
    uint64_t from = skew <= m_next ? m_next - skew : m_next;
    while (from < stop) {
        uint64_t mask = 0;
        const uint64_t base = m_policy.blocks(m_span.Data(), from, stop, m_first, m_second, mask);
        if (base < m_next) {
            mask &= ~uint64_t{0} << (m_next - base);
        }
        from = base + kBlockStarts;
        if (mask != 0) {
            m_maskBase = base;
            m_mask = mask;
            m_next = from;
            return;
        }
        if (base >= stop) {
            from = base;
            break;
        }
    }
    m_next = std::max(from, m_next);
    m_blocksUntil = 0;
    // Still dense: one dense jump hands back to blocks.
    m_denseJumps = m_policy.denseJumps > 0 ? m_policy.denseJumps - 1 : 0;
}

}  // namespace vorn::checks
