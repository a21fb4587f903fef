// The scan that jumps between candidate "MZ" positions finds exactly what the
// byte-by-byte loop of its rule finds.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "checks/second_pe_scan.h"
#include "install_tree.h"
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

TEST(SecondPeScanTest, FindsWhatTheByteByByteLoopFinds) {
    InstallTree tree;
    std::mt19937 random(20240611);
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string region = RandomRegion(random);
        const auto* data = reinterpret_cast<const uint8_t*>(region.data());
        const std::optional<int64_t> expected = reference::FindSecondPeHeader(region);
        const std::optional<uint64_t> actual =
            checks::FindSecondPeHeader(checks::ByteView(data, region.size()));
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

}  // namespace
}  // namespace vorn::test
