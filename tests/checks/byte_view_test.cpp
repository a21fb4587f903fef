// The bounds of the one reader of file bytes, at the edges where a sum of
// offsets would wrap.
#include <gtest/gtest.h>

#include <cstdint>

#include "checks/byte_view.h"

namespace vorn::checks {
namespace {

constexpr uint8_t kBytes[8] = {0x4D, 0x5A, 0x90, 0x00, 0xFE, 0xFF, 0xFF, 0xFF};
const ByteView kView(kBytes, sizeof kBytes);

TEST(ByteViewTest, ReadsOnlyWhatLiesInside) {
    EXPECT_EQ(kView.ReadU16(0), 0x5A4D);
    EXPECT_EQ(kView.ReadU32(4), 0xFFFFFFFEu);
    EXPECT_EQ(kView.ReadI32(4), -2);
    EXPECT_EQ(kView.ReadU16(6), 0xFFFF);
    EXPECT_FALSE(kView.ReadU16(7));
    EXPECT_FALSE(kView.ReadU32(5));
    EXPECT_FALSE(kView.ReadU8(8));
    // Offsets that would wrap when added to the length.
    EXPECT_FALSE(kView.ReadU32(UINT64_MAX));
    EXPECT_FALSE(kView.ReadU32(UINT64_MAX - 2));
    EXPECT_FALSE(kView.Sub(1, UINT64_MAX));
    EXPECT_FALSE(kView.Sub(UINT64_MAX, 1));
}

TEST(ByteViewTest, SubViewsMayBeEmptyAtTheEnd) {
    ASSERT_TRUE(kView.Sub(8, 0));
    EXPECT_TRUE(kView.Sub(8, 0)->Empty());
    EXPECT_FALSE(kView.Sub(9, 0));
    const std::optional<ByteView> tail = kView.Sub(4, 4);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->ReadI32(0), -2);
    EXPECT_FALSE(tail->ReadU8(4));
}

TEST(ByteViewTest, FindStaysInsideItsSpan) {
    EXPECT_EQ(kView.Find(0xFF, 0, 8), 5u);
    EXPECT_EQ(kView.Find(0xFF, 6, 100), 6u);
    EXPECT_FALSE(kView.Find(0x4D, 1, 8));
    EXPECT_FALSE(kView.Find(0xFE, 0, 4));
    EXPECT_FALSE(kView.Find(0x4D, 8, UINT64_MAX));
    EXPECT_FALSE(ByteView().Find(0, 0, 1));
}

}  // namespace
}  // namespace vorn::checks
