// Every prefix of an image with a second image in it: each check answers as
// its rule says for the bytes that are there, and never reads past them.
#include <gtest/gtest.h>

#include <string>

#include "checks/pe_checks.h"
#include "install_tree.h"
#include "pe_builder.h"
#include "reference_checks.h"

namespace vorn::test {
namespace {

using pe::PeBuilder;

struct SweepImage {
    const char* name;
    std::string (*bytes)();
};

void PrintTo(const SweepImage& image, std::ostream* os) {
    *os << image.name;
}

// Small file alignments keep the images, and so the sweeps, short.
PeBuilder Inner() {
    return PeBuilder::Image32().FileAlignment(0x10).Section(0x1000, 0x20, "\xC3");
}

const SweepImage kImages[] = {
    {"Image32WithAppendedImage",
     [] {
         return PeBuilder::Image32()
             .FileAlignment(0x10)
             .Section(0x1000, 0x40, std::string(0x30, '\x90'))
             .Section(0x2000, 0x20, std::string(0x10, '\x01'))
             .EntryPoint(0x2004)
             .AppendImage(Inner())
             .Build();
     }},
    // Dense "M" bytes: the scan tests them in blocks, and each prefix ends
    // the region at another place against the blocks.
    {"Image32WithDenseMBeforeAppendedImage",
     [] {
         return PeBuilder::Image32()
             .FileAlignment(0x10)
             .Section(0x1000, 0x200, std::string(0x1C0, 'M'))
             .Section(0x2000, 0x20, std::string(0x10, '\x01'))
             .EntryPoint(0x2004)
             .AppendImage(Inner())
             .Build();
     }},
    {"Image64WithImageInSection",
     [] {
         return PeBuilder::Image64()
             .FileAlignment(0x10)
             .Section(0x1000, 0x40, std::string(0x30, '\x90'))
             .SectionHoldingImage(0x2000, 0x1000, Inner(), 3)
             .EntryPoint(0x2000)
             .Build();
     }},
};

class PrefixSweepTest : public ::testing::TestWithParam<SweepImage> {};

TEST_P(PrefixSweepTest, EveryPrefixGetsTheAnswerOfItsBytes) {
    InstallTree tree;
    const std::string image = GetParam().bytes();
    int anomalies = 0;
    int bound = 0;
    for (size_t size = 0; size <= image.size(); ++size) {
        const std::string prefix = image.substr(0, size);
        const std::u16string path = tree.WriteFile("prefix.exe", prefix);
        const bool anomaly = CheckEntryPoint(path.c_str());
        const bool found = CheckBind(path.c_str());
        ASSERT_EQ(anomaly, reference::EntryPointAnomaly(prefix)) << "prefix of " << size;
        ASSERT_EQ(found, reference::Bound(prefix)) << "prefix of " << size;
        anomalies += anomaly;
        bound += found;
    }
    // The whole image gives both findings, so each sweep saw both answers of
    // each check.
    EXPECT_GT(anomalies, 0);
    EXPECT_GT(bound, 0);
    EXPECT_LT(bound, static_cast<int>(image.size()));
}

INSTANTIATE_TEST_SUITE_P(Images, PrefixSweepTest, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
