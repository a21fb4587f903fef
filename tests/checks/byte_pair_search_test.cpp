// The search for a two-byte pattern hands out exactly the starts a plain loop
// finds, in order, however it switches between jumps and blocks, wherever
// the span starts and ends against the blocks, and reads only the span (each
// span ends where its allocation does, for AddressSanitizer to see).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "checks/byte_pair_blocks.h"
#include "checks/byte_pair_search.h"
#include "checks/byte_view.h"
#include "pair_policies.h"

namespace vorn::test {
namespace {

using checks::ByteView;

// A span of `bytes` starting `skew` bytes into an allocation that ends with
// it.
class Span {
  public:
    Span(const std::string& bytes, size_t skew) : m_storage(skew + bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), m_storage.begin() + static_cast<ptrdiff_t>(skew));
        m_view = ByteView(m_storage.data() + skew, bytes.size());
    }
    const ByteView& View() const { return m_view; }

  private:
    std::vector<uint8_t> m_storage;
    ByteView m_view;
};

std::vector<uint64_t> PlainLoop(const std::string& bytes, char first, char second) {
    std::vector<uint64_t> starts;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == first && bytes[i + 1] == second) {
            starts.push_back(i);
        }
    }
    return starts;
}

std::vector<uint64_t> Search(const ByteView& span, char first, char second,
                             const checks::PairSearchPolicy& policy) {
    checks::BytePairSearch search(span, static_cast<uint8_t>(first), static_cast<uint8_t>(second),
                                  policy);
    std::vector<uint64_t> starts;
    while (const std::optional<uint64_t> start = search.Next()) {
        starts.push_back(*start);
    }
    // Once done, it stays done.
    EXPECT_FALSE(search.Next());
    return starts;
}

// Starts of the span against the processor's 64-byte blocks.
constexpr size_t kSkews[] = {0, 1, 15, 16, 31, 32, 33, 47, 63};

class BytePairSearchTest : public ::testing::TestWithParam<NamedPairPolicy> {};

// One pair in a span of up to 200 bytes, at every start, over a background
// of first bytes (dense: blocks take over at once) and of other bytes
// (sparse: jumps run through): the pair at a block's start and end, across
// it, at the last start, in spans shorter than a block.
TEST_P(BytePairSearchTest, FindsOnePairAnywhereInShortSpans) {
    const checks::PairSearchPolicy& policy = GetParam().policy;
    for (const char background : {'M', 'x'}) {
        for (size_t length = 0; length <= 200; ++length) {
            for (const size_t skew : kSkews) {
                for (size_t at = 0; at + 1 < length; ++at) {
                    std::string bytes(length, background);
                    bytes[at] = 'M';
                    bytes[at + 1] = 'Z';
                    const Span span(bytes, skew);
                    ASSERT_EQ(Search(span.View(), 'M', 'Z', policy), std::vector<uint64_t>{at})
                        << "background " << background << ", length " << length << ", skew " << skew
                        << ", pair at " << at;
                }
                const Span empty(std::string(length, background), skew);
                ASSERT_TRUE(Search(empty.View(), 'M', 'Z', policy).empty()) << "length " << length;
            }
        }
    }
}

// Spans where pairs crowd: every start, every other one, one per block
// boundary, and a pattern of one repeated byte.
TEST_P(BytePairSearchTest, HandsOutEveryPairWhereTheyCrowd) {
    const checks::PairSearchPolicy& policy = GetParam().policy;
    std::string everyOther;
    std::string atBlockEnds(4096, 'M');
    for (int k = 0; k < 2048; ++k) {
        everyOther += "MZ";
    }
    for (size_t at = 63; at + 1 < atBlockEnds.size(); at += 64) {
        atBlockEnds[at + 1] = 'Z';
    }
    const struct {
        const char* name;
        std::string bytes;
        char first;
        char second;
    } cases[] = {
        {"every start of a repeated byte", std::string(1000, 'M'), 'M', 'M'},
        {"every other start", everyOther, 'M', 'Z'},
        {"across every block end", atBlockEnds, 'M', 'Z'},
        {"no second byte anywhere", std::string(3000, 'M'), 'M', 'Z'},
    };
    for (const auto& c : cases) {
        for (const size_t skew : kSkews) {
            const Span span(c.bytes, skew);
            ASSERT_EQ(Search(span.View(), c.first, c.second, policy),
                      PlainLoop(c.bytes, c.first, c.second))
                << c.name << ", skew " << skew;
        }
    }
}

// Long spans whose density of first bytes changes from stretch to stretch,
// from every other byte to none in 100 KiB, so that every way of switching
// happens, at any place against the blocks.
TEST_P(BytePairSearchTest, FindsWhatThePlainLoopFindsAsTheDensityChanges) {
    const checks::PairSearchPolicy& policy = GetParam().policy;
    std::mt19937 random(20240612);
    const uint32_t gaps[] = {2, 8, 64, 300, 2000, 20000, 100000};
    for (int round = 0; round < 12; ++round) {
        std::string bytes;
        const size_t length = random() % (700 * 1024);
        while (bytes.size() < length) {
            const uint32_t gap = gaps[random() % (sizeof gaps / sizeof gaps[0])];
            const size_t stretch = std::min<size_t>(length - bytes.size(), random() % 300000);
            for (size_t k = 0; k < stretch; ++k) {
                const uint32_t draw = static_cast<uint32_t>(random());
                if (draw % gap == 0) {
                    // A first byte; now and then the second after it.
                    bytes += (draw >> 16) % 8 == 0 ? "MZ" : "M";
                } else {
                    bytes += static_cast<char>('N' + draw % 16);
                }
            }
        }
        bytes.resize(length);
        const Span span(bytes, random() % 64);
        ASSERT_EQ(Search(span.View(), 'M', 'Z', policy), PlainLoop(bytes, 'M', 'Z'))
            << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, BytePairSearchTest, ::testing::ValuesIn(PairPolicies()),
                         [](const auto& info) { return info.param.name; });

// Each block scanner the processor runs keeps its contract: the first block
// from `base` on, below `stop`, that holds a pair, with its exact mask; or
// the first base not below `stop`.
TEST(PairBlockScanTest, ScannersReturnTheFirstBlockWithAPairAndItsMask) {
    std::vector<checks::PairBlockScan> scanners;
    for (const checks::PairBlocks kind : {checks::PairBlocks::kSse2, checks::PairBlocks::kAvx2}) {
        if (const checks::PairBlockScan scan = checks::UsablePairBlockScan(kind)) {
            scanners.push_back(scan);
        }
    }
    std::mt19937 random(20240613);
    for (int round = 0; round < 3000; ++round) {
        const size_t length = 65 + random() % 700;
        std::string bytes(length, 'x');
        const uint32_t gap = 1 + random() % 400;
        for (char& byte : bytes) {
            const uint32_t draw = static_cast<uint32_t>(random());
            byte = draw % gap == 0 ? 'M' : (draw >> 8) % gap == 0 ? 'Z' : 'x';
        }
        const Span span(bytes, random() % 64);
        const uint64_t base = random() % (length - 64);
        const uint64_t stop = base + random() % (length - 64 - base + 1);
        uint64_t expectedBase = base;
        uint64_t expectedMask = 0;
        for (; expectedBase < stop; expectedBase += 64) {
            for (uint64_t k = 0; k < 64; ++k) {
                if (bytes[expectedBase + k] == 'M' && bytes[expectedBase + k + 1] == 'Z') {
                    expectedMask |= uint64_t{1} << k;
                }
            }
            if (expectedMask != 0) {
                break;
            }
        }
        for (const checks::PairBlockScan scan : scanners) {
            uint64_t mask = 1;
            ASSERT_EQ(scan(span.View().Data(), base, stop, 'M', 'Z', mask), expectedBase)
                << "round " << round;
            ASSERT_EQ(mask, expectedMask) << "round " << round;
        }
    }
}

// The scanners handed out are those the processor has, as the compiler's
// own runtime sees them.
TEST(PairBlockScanTest, UsableScannersAreThoseOfTheProcessor) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    EXPECT_EQ(checks::UsablePairBlockScan(checks::PairBlocks::kSse2) != nullptr,
              __builtin_cpu_supports("sse2") != 0);
#if defined(__x86_64__)
    EXPECT_EQ(checks::UsablePairBlockScan(checks::PairBlocks::kAvx2) != nullptr,
              __builtin_cpu_supports("avx2") != 0);
#else
    // The 32-bit module has SSE2 blocks only.
    EXPECT_EQ(checks::UsablePairBlockScan(checks::PairBlocks::kAvx2), nullptr);
#endif
#else
    EXPECT_EQ(checks::UsablePairBlockScan(checks::PairBlocks::kSse2), nullptr);
    EXPECT_EQ(checks::UsablePairBlockScan(checks::PairBlocks::kAvx2), nullptr);
#endif
    const checks::PairBlockScan avx2 = checks::UsablePairBlockScan(checks::PairBlocks::kAvx2);
    EXPECT_EQ(checks::BestPairBlockScan(),
              avx2 != nullptr ? avx2 : checks::UsablePairBlockScan(checks::PairBlocks::kSse2));
    EXPECT_EQ(checks::PairSearchPolicy::Adaptive().blocks, checks::BestPairBlockScan());
}

}  // namespace
}  // namespace vorn::test
