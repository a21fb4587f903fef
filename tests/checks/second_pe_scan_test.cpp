// The scan that jumps between candidate "MZ" positions, or tests them a block
// at a time, finds exactly what the byte-by-byte loop of its rule finds.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "checks/second_pe_scan.h"
#include "install_tree.h"
#include "pair_policies.h"
#include "reference_checks.h"

namespace vorn::test {
namespace {

// Bytes drawn mostly from the ones the scan looks for, with "MZ" headers
// planted at random and their e_lfanew pointing, now and then, at a planted
// "PE\0\0" near the region's end, where the bounds bite.
std::string RandomRegion(std::mt19937& random) {
    const size_t length =
        std::uniform_int_distribution<size_t>(0, 400)(random) + (random() % 8 == 0 ? 4000 : 0);
    static const char kAlphabet[] = {'M', 'Z', 'P', 'E', '\0', '\0', 'x', '\x4d', '\xff'};
    std::string region(length, '\0');
    for (char& byte : region) {
        byte = random() % 2 == 0 ? kAlphabet[random() % sizeof kAlphabet]
                                 : static_cast<char>(random() & 0xFF);
    }
    const int plants = static_cast<int>(random() % 6);
    for (int p = 0; p < plants && length >= 64; ++p) {
        const size_t at = random() % (length - 63);
        region.replace(at, 2, "MZ");
        int32_t lfaNew;
        switch (random() % 4) {
            case 0:  // a signature that ends near the region's end
                lfaNew = static_cast<int32_t>(length - at) - static_cast<int32_t>(random() % 16);
                break;
            case 1:
                lfaNew = -static_cast<int32_t>(random() % 128);
                break;
            case 2:
                lfaNew = static_cast<int32_t>(random() % 200);
                break;
            default:
                lfaNew = static_cast<int32_t>(random());
                break;
        }
        std::memcpy(&region[at + 60], &lfaNew, sizeof lfaNew);
        const int64_t pe = static_cast<int64_t>(at) + lfaNew;
        if (pe >= 0 && pe + 4 <= static_cast<int64_t>(length) && random() % 4 != 0) {
            region.replace(static_cast<size_t>(pe), 4, std::string("PE\0\0", 4));
        }
    }
    return region;
}

class SecondPeScanTest : public ::testing::TestWithParam<NamedPairPolicy> {};

TEST_P(SecondPeScanTest, FindsWhatTheByteByByteLoopFinds) {
    InstallTree tree;
    const checks::PairSearchPolicy& policy = GetParam().policy;
    std::mt19937 random(20240611);
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string region = RandomRegion(random);
        const auto* data = reinterpret_cast<const uint8_t*>(region.data());
        const std::optional<int64_t> expected = reference::FindSecondPeHeader(region);
        const std::optional<uint64_t> actual =
            checks::FindSecondPeHeader(checks::ByteView(data, region.size()), policy);
        ASSERT_EQ(actual.has_value(), expected.has_value()) << "round " << round;
        if (expected) {
            ASSERT_EQ(*actual, static_cast<uint64_t>(*expected)) << "round " << round;
            ++matches;
        }
        if (round % 100 == 0) {
            ASSERT_EQ(ScanForSecondPeHeader(data, static_cast<int32_t>(region.size())),
                      expected.has_value())
                << "round " << round;
        }
    }
    // Both answers were drawn often enough to mean something.
    EXPECT_GT(matches, 1000);
    EXPECT_LT(matches, 19000);
}

// One header, "PE\0\0" 4 bytes on, at every offset of regions around the
// sizes of a block, starting anywhere against the processor's blocks, over
// a background of "M" (blocks take over at once) and of other bytes: found
// exactly when it starts more than 64 bytes before the end.
TEST_P(SecondPeScanTest, FindsAHeaderAtEveryOffsetUpToTheLastExamined) {
    const checks::PairSearchPolicy& policy = GetParam().policy;
    for (const char background : {'M', 'x'}) {
        for (const size_t length : {64, 65, 66, 100, 127, 128, 129, 130, 191, 192, 193, 257, 320}) {
            for (const size_t skew : {0, 1, 31, 63}) {
                for (size_t at = 0; at + 64 <= length; ++at) {
                    std::string storage(skew, '\0');
                    storage += std::string(length, background);
                    std::string header = std::string("MZ\0\0PE\0\0", 8);
                    storage.replace(skew + at, header.size(), header);
                    const int32_t lfaNew = 4;
                    std::memcpy(&storage[skew + at + 60], &lfaNew, sizeof lfaNew);
                    const checks::ByteView region(
                        reinterpret_cast<const uint8_t*>(storage.data()) + skew, length);
                    const std::optional<uint64_t> found =
                        checks::FindSecondPeHeader(region, policy);
                    if (at + 64 < length) {
                        ASSERT_EQ(found, std::optional<uint64_t>(at))
                            << "length " << length << ", skew " << skew << ", at " << at;
                    } else {
                        ASSERT_FALSE(found) << "length " << length << ", skew " << skew;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, SecondPeScanTest, ::testing::ValuesIn(PairPolicies()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vorn::test
