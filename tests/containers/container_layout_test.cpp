// Where a member is laid out (its path made safe) and which first bytes make
// a file a container.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "examine/container_magic.h"
#include "examine/member_layout.h"

namespace vorn::scan {
namespace {

struct LayoutCase {
    const char* name;
    std::vector<std::string> parts;
};

class MemberLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MemberLayout, KeepsThePathWhereItIsSafeAndNothingCanLeaveTheFolder) {
    EXPECT_EQ(SafeMemberPath(GetParam().name), GetParam().parts) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MemberLayout,
    ::testing::Values(LayoutCase{"docs/invoice.pdf.exe", {"docs", "invoice.pdf.exe"}},
                      LayoutCase{"old.doc.d/setup", {"old.doc.d", "setup"}},
                      LayoutCase{"../../etc/x.exe", {"__", "__", "etc", "x.exe"}},
                      LayoutCase{"/abs/./x", {"abs", "x"}},
                      LayoutCase{"C:\\win\\x.exe", {"C_", "win", "x.exe"}},
                      LayoutCase{"nul.txt", {"_nul.txt"}}, LayoutCase{"COM1", {"_COM1"}},
                      LayoutCase{"com10", {"com10"}}, LayoutCase{"a<b>|?*\"", {"a_b_____"}},
                      LayoutCase{"trail. ", {"trail._"}}, LayoutCase{"\x01\xff.exe", {"__.exe"}},
                      LayoutCase{"////", {"_"}}, LayoutCase{"", {"_"}},
                      LayoutCase{"a\u202Efdp.exe", {"a\u202Efdp.exe"}}));

TEST(MemberLayoutLimits, CutsLongPartsKeepingTheExtensionAndDeepPaths) {
    const std::vector<std::string> longPart = SafeMemberPath(std::string(300, 'a') + ".pdf.exe");
    ASSERT_EQ(longPart.size(), 1u);
    EXPECT_EQ(longPart[0].size(), 200u);
    EXPECT_EQ(longPart[0].substr(196), ".exe");
    std::string deep;
    for (int i = 0; i < 40; ++i) {
        deep += "d/";
    }
    EXPECT_EQ(SafeMemberPath(deep + "x.exe").size(), 32u);
    EXPECT_EQ(MemberLeafName("docs/a.exe"), "a.exe");
    EXPECT_EQ(MemberLeafName("a\\b\\c.exe"), "c.exe");
}

// A path too long for the system keeps, to the character, what the
// module's rule reads: the path from its second-to-last dot on.
struct FitCase {
    std::vector<std::string> parts;
    size_t room;
    std::vector<std::string> fitted;
};

class MemberFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(MemberFit, KeepsWhatTheDecoyRuleReads) {
    EXPECT_EQ(FitMemberPath(GetParam().parts, GetParam().room), GetParam().fitted);
}

const std::string kFolder(40, 'f');

INSTANTIATE_TEST_SUITE_P(
    Paths, MemberFit,
    ::testing::Values(
        // It fits: as it is (each part counts one unit more, its separator).
        FitCase{{"docs", "invoice.pdf.exe"}, 21, {"docs", "invoice.pdf.exe"}},
        // The folders before the dots go first.
        FitCase{{kFolder, kFolder, "invoice.pdf.exe"}, 60, {"invoice.pdf.exe"}},
        // A dot in a folder is read by the rule: that folder stays.
        FitCase{{kFolder, "old.pdf", kFolder, "setup.exe"}, 60, {"old.pdf", kFolder, "setup.exe"}},
        // Then the text before the dot.
        FitCase{{kFolder, std::string(80, 'n') + ".pdf.exe"}, 60, {"_.pdf.exe"}},
        // Fewer than two dots: the rule reads nothing, the leaf's extension
        // is kept for the eye.
        FitCase{{kFolder, kFolder, "setup.exe"}, 20, {"setup.exe"}},
        FitCase{{kFolder, std::string(80, 'n') + ".exe"}, 20, {"_.exe"}},
        FitCase{{kFolder, std::string(80, 'n')}, 20, {"_"}},
        // What the rule reads does not fit: it stays too long, and the
        // module is not given it.
        FitCase{{"a.pdf", kFolder, kFolder, "x.exe"}, 60, {"_.pdf", kFolder, kFolder, "x.exe"}}));

struct MagicCase {
    const char* label;
    std::string head;
    std::string iso;
    ContainerMagic magic;
};

class Magic : public ::testing::TestWithParam<MagicCase> {};

TEST_P(Magic, TellsContainersByTheirFirstBytes) {
    const MagicCase& c = GetParam();
    const checks::ByteView head(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size());
    const checks::ByteView iso(reinterpret_cast<const uint8_t*>(c.iso.data()), c.iso.size());
    EXPECT_EQ(TestContainerMagic(head, iso), c.magic) << c.label;
}

std::string TarHeader(bool withMagic) {
    std::string header(512, '\0');
    header.replace(0, 5, "a.exe");
    header.replace(148, 8, "        ");
    if (withMagic) {
        header.replace(257, 5, "ustar");
    }
    unsigned sum = 0;
    for (unsigned char c : header) {
        sum += c;
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06o", sum);
    header.replace(148, 6, digits);
    return header;
}

INSTANTIATE_TEST_SUITE_P(
    Heads, Magic,
    ::testing::Values(MagicCase{"zip", "PK\x03\x04rest", "", ContainerMagic::kStrong},
                      MagicCase{"7z", "7z\xBC\xAF\x27\x1C", "", ContainerMagic::kStrong},
                      MagicCase{"rar5", std::string("Rar!\x1A\x07\x01\x00", 8), "",
                                ContainerMagic::kStrong},
                      MagicCase{"cab", std::string("MSCF\0\0\0\0", 8), "", ContainerMagic::kStrong},
                      MagicCase{"iso", std::string(16, '\0'), "CD001", ContainerMagic::kStrong},
                      MagicCase{"ustar", TarHeader(true), "", ContainerMagic::kStrong},
                      MagicCase{"old tar", TarHeader(false), "", ContainerMagic::kWeak},
                      MagicCase{"gzip", "\x1F\x8B\x08", "", ContainerMagic::kWeak},
                      MagicCase{"pe", "MZ\x90\x00", "", ContainerMagic::kNone},
                      MagicCase{"text", "hello world", "", ContainerMagic::kNone},
                      MagicCase{"short zip", "PK\x03", "", ContainerMagic::kNone},
                      MagicCase{"empty", "", "", ContainerMagic::kNone}));

// The test as a file pays for it: the answer of the test over every byte it
// may look at, from as few reads as that answer needs.
struct ReadCase {
    const char* label;
    std::string file;
    ContainerMagic magic;
    std::vector<std::pair<uint64_t, size_t>> reads;  // offset and size asked for
};

std::string Padded(std::string head, size_t size) {
    head.resize(size, '\x90');
    return head;
}

class MagicReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MagicReads, ReadOnlyWhatTheSignaturesNeed) {
    const ReadCase& c = GetParam();
    std::vector<std::pair<uint64_t, size_t>> reads;
    const ContainerMagic magic =
        TestContainerMagicOf(c.file.size(), [&](uint64_t offset, void* buffer, size_t size) {
            reads.emplace_back(offset, size);
            const size_t got =
                offset < c.file.size() ? std::min<size_t>(size, c.file.size() - offset) : 0;
            c.file.copy(static_cast<char*>(buffer), got, offset);
            return got;
        });
    EXPECT_EQ(magic, c.magic) << c.label;
    EXPECT_EQ(reads, c.reads) << c.label;
    // The same answer as the test over all of its bytes.
    const std::string head = c.file.substr(0, 512);
    const std::string iso = c.file.size() >= 0x8006 ? c.file.substr(0x8001, 5) : "";
    EXPECT_EQ(magic,
              TestContainerMagic(
                  checks::ByteView(reinterpret_cast<const uint8_t*>(head.data()), head.size()),
                  checks::ByteView(reinterpret_cast<const uint8_t*>(iso.data()), iso.size())))
        << c.label;
}

std::string IsoImage() {
    std::string image(0x9000, '\0');
    image.replace(0x8001, 5, "CD001");
    return image;
}

const std::pair<uint64_t, size_t> kFirst{0, 262};
const std::pair<uint64_t, size_t> kRestOfTheHead{262, 250};
const std::pair<uint64_t, size_t> kIsoIdentifier{0x8001, 5};

INSTANTIATE_TEST_SUITE_P(
    Files, MagicReads,
    ::testing::Values(
        ReadCase{"small pe", Padded("MZ\x90\x00", 4096), ContainerMagic::kNone, {kFirst}},
        ReadCase{"pe past the iso identifier",
                 Padded("MZ\x90\x00", 0x8006),
                 ContainerMagic::kNone,
                 {kFirst, kIsoIdentifier}},
        ReadCase{
            "pe just short of it", Padded("MZ\x90\x00", 0x8005), ContainerMagic::kNone, {kFirst}},
        ReadCase{"zip past the iso identifier",
                 Padded("PK\x03\x04", 0x9000),
                 ContainerMagic::kStrong,
                 {kFirst}},
        ReadCase{
            "ustar", TarHeader(true) + std::string(512, 'x'), ContainerMagic::kStrong, {kFirst}},
        ReadCase{"old tar",
                 TarHeader(false) + std::string(512, 'x'),
                 ContainerMagic::kWeak,
                 {kFirst, kRestOfTheHead}},
        ReadCase{"text with a checksum field of digits",
                 Padded(TarHeader(false), 512).replace(5, 1, "b"),
                 ContainerMagic::kNone,
                 {kFirst, kRestOfTheHead}},
        ReadCase{"iso", IsoImage(), ContainerMagic::kStrong, {kFirst, kIsoIdentifier}},
        ReadCase{"short text", "hello", ContainerMagic::kNone, {kFirst}},
        ReadCase{"empty", "", ContainerMagic::kNone, {kFirst}}));

}  // namespace
}  // namespace vorn::scan
