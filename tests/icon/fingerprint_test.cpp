// The fingerprint: near for one drawing at any size, far between drawings,
// and the match distance.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_list.h"
#include "icon_samples.h"
#include "test_env.h"

namespace vorn::test {
namespace {

using icon::FingerprintDistance;
using icon::IconFingerprint;

using Drawing = icon::Image (*)(uint32_t);
const Drawing kDrawings[] = {&icon::DrawDocumentIcon, &icon::DrawFolderIcon,
                             &icon::DrawApplicationIcon};

TEST(FingerprintTest, OneDrawingAtAnySizeMatchesItself) {
    for (Drawing draw : kDrawings) {
        const uint64_t reference = IconFingerprint(draw(48));
        for (uint32_t size : {16u, 20u, 24u, 32u, 40u, 64u, 96u, 128u, 256u}) {
            EXPECT_LE(FingerprintDistance(reference, IconFingerprint(draw(size))),
                      icon::kMatchDistance)
                << "size " << size;
        }
    }
}

TEST(FingerprintTest, DifferentDrawingsAreFarApart) {
    icon::Image empty;
    empty.width = empty.height = 32;
    empty.rgba.assign(32 * 32 * 4, 0);
    std::vector<uint64_t> prints = {IconFingerprint(empty)};
    for (Drawing draw : kDrawings) {
        prints.push_back(IconFingerprint(draw(48)));
    }
    for (size_t i = 0; i < prints.size(); ++i) {
        for (size_t j = i + 1; j < prints.size(); ++j) {
            EXPECT_GT(FingerprintDistance(prints[i], prints[j]), 2 * icon::kMatchDistance)
                << i << " and " << j;
        }
    }
}

// A listed fingerprint matches probes that differ from it in up to ten
// bits, wherever those bits lie, and no probe that differs in more.
TEST(FingerprintTest, MatchesWithinTheDistanceOnly) {
    const uint64_t listed = IconFingerprint(icon::DrawDocumentIcon(48));
    const icon::IconList list = icon::IconList::Parse(icon::FormatIconListLine(listed, "doc"));
    for (int bits = 0; bits <= 64; ++bits) {
        for (int start : {0, 27, 54}) {
            uint64_t mask = 0;
            for (int k = 0; k < bits; ++k) {
                mask |= uint64_t{1} << ((start + k) % 64);
            }
            EXPECT_EQ(list.Matches(listed ^ mask), bits <= 10) << bits << " bits from " << start;
        }
    }
}

TEST(FingerprintTest, ShippedListHoldsTheDrawnIcons) {
    std::ifstream in(ProgramDir() / "iconlist.dat", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string shipped((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const icon::IconList list = icon::IconList::Parse(shipped);
    const icon::IconList drawn = icon::IconList::Parse(icon::IconListText());
    EXPECT_EQ(list.RejectedLines(), 0u);
    std::set<uint64_t> shippedPrints;
    for (const icon::IconListEntry& entry : list.Entries()) {
        shippedPrints.insert(entry.fingerprint);
    }
    std::set<uint64_t> drawnPrints;
    for (const icon::IconListEntry& entry : drawn.Entries()) {
        drawnPrints.insert(entry.fingerprint);
    }
    EXPECT_EQ(shippedPrints, drawnPrints);
    EXPECT_EQ(drawnPrints.size(), 2u);
}

}  // namespace
}  // namespace vorn::test
