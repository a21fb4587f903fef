// The members of containers, scanned through the worker pool (this program
// is its own worker) over archives made at test time: every format with a
// disguised member and a clean one, nesting, hostile member names, an
// encrypted zip, a cut archive, bombs and many members. Each record is
// summed up as "NAMES RESULT" or "NAMES REASON[:LIMIT]".
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "examine/address_space_bound.h"
#include "model/container.h"
#include "pe_builder.h"
#include "run/run.h"
#include "run/scratch_workers.h"
#include "run/worker_command.h"
#include "run/worker_pool.h"
#include "self_worker_main.h"
#include "stored_zip.h"
#include "system/host_system.h"
#include "system/names.h"
#include "test_env.h"
#include "vorn/detect_faker.h"

namespace vorn::scan {
namespace {

namespace fs = std::filesystem;
using vorn::pe::PeBuilder;
using vorn::test::ArchiveMember;
using vorn::test::HaveTool;
using vorn::test::WriteArchive;
using vorn::test::WriteRar4Stored;
using vorn::test::WriteWithTool;

constexpr int32_t kNoIcon = DF_EXTENSION | DF_ENTRYPOINT | DF_BIND | kNameBit;

std::string CleanPe() {
    return PeBuilder::Image32().Section(0x1000, 0x10, "\xC3").Build();
}
std::string BoundPe() {
    return PeBuilder::Image32()
        .Section(0x1000, 0x10, "\xC3")
        .AppendImage(PeBuilder::Image32().Section(0x1000, 0x10))
        .Build();
}

class OneFileSource : public CandidateSource {
  public:
    explicit OneFileSource(fs::path file) : m_file(std::move(file)) {}
    bool Next(Candidate& out) override {
        if (m_done) {
            return false;
        }
        m_done = true;
        out = Candidate();
        out.native = m_file.native();
        out.display = m_file.filename().string();
        std::string why;
        out.examine = ModulePathOf(out.native, out.modulePath, why) == Reason::kNone;
        return true;
    }
    bool Failed(std::string&) const override { return false; }

  private:
    fs::path m_file;
    bool m_done = false;
};

class KeepSink : public RecordSink {
  public:
    void Write(Record& record) override { records.push_back(record); }
    std::vector<Record> records;
};

std::string Summed(const Record& record) {
    std::string text;
    for (const std::string& name : record.member) {
        text += (text.empty() ? "" : " > ") + name;
    }
    if (record.rest) {
        text += " ...";
    }
    const Outcome& outcome = record.outcome;
    text += " ";
    if (outcome.HasVerdict()) {
        text += std::to_string(outcome.bits);
        if (!outcome.Complete()) {
            text += std::string(" ") + ReasonCode(outcome.reason);
        }
    } else {
        text += ReasonCode(outcome.reason);
    }
    if (!record.limit.empty()) {
        text += ":" + record.limit;
    }
    return text;
}

class ContainerScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = test::NewScratchDir();
        test::ResetRegistry(m_dir);
    }

    // The records of the members of `file` (the container's own first),
    // scanned by two workers with `limits`.
    std::vector<std::string> Scan(const std::string& name, const std::string& bytes,
                                  ContainerLimits limits = {}) {
        const fs::path file = m_dir / fs::u8path(name);
        test::WriteBytes(file, bytes);
        ScanScratch scratch;
        std::string error;
        EXPECT_TRUE(scratch.Create(error)) << error;
        m_scratch = scratch.Path();
        ExamineSettings examine;
        examine.selection = kNoIcon;
        examine.containers = ContainerMode::kOpen;
        examine.limits = limits;
        examine.spread = m_spread;
        examine.spreadFrom = 0;
        WorkerPool pool(
            std::max(2u, m_spread),
            ScratchWorkerLauncher(WorkerArguments({DisplayOf(Module().native()), examine}),
                                  scratch.Path()),
            std::chrono::milliseconds(60000));
        OneFileSource source(file);
        KeepSink sink;
        const RunResult result = scan::Run(examine, source, pool, sink);
        EXPECT_EQ(result.refusal, RunResult::Refusal::kNone) << result.start.error;
        m_summary = result.summary;
        m_records = sink.records;
        std::vector<std::string> seen;
        for (const Record& record : sink.records) {
            seen.push_back(Summed(record));
        }
        return seen;
    }

    fs::path Module() const { return scan::ProgramDir() / DefaultModuleName(); }

    // The workers a zip is read by at once (and at least two in the pool).
    unsigned m_spread = 1;
    fs::path m_dir;
    NativePath m_scratch;
    Summary m_summary;
    std::vector<Record> m_records;
};

struct FormatCase {
    const char* format;  // as the writer names it
    const char* filter;
    const char* shown;  // as the record names it
};

// libarchive writes neither cab nor rar: gcab makes the one, and the other
// is built by hand (stored members, as the format's own tool makes with -m0).
std::string MakeArchive(const FormatCase& c, const std::vector<ArchiveMember>& members) {
    const std::string format = c.format;
    if (format == "rar") {
        return WriteRar4Stored(members);
    }
    if (format == "cab") {
        return WriteWithTool({"gcab", "-c"}, "out.cab", members);
    }
    return WriteArchive(c.format, c.filter, members);
}

class EachFormat : public ContainerScanTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EachFormat, GivesEveryMemberTheVerdictItsFileGetsOnDisk) {
    const FormatCase& c = GetParam();
    if (std::string(c.format) == "cab" && !HaveTool("gcab")) {
        GTEST_SKIP() << "no gcab here";
    }
    const std::vector<ArchiveMember> members = {
        {"docs/invoice.pdf.exe", CleanPe()},
        {"report\u202Efdp.exe", CleanPe()},
        {"setup.exe", BoundPe()},
        {"clean.exe", CleanPe()},
    };
    const std::vector<std::string> seen = Scan("mail.bin", MakeArchive(c, members));
    ASSERT_FALSE(m_records.empty());
    ASSERT_TRUE(m_records[0].outcome.container);
    EXPECT_EQ(m_records[0].outcome.container->format, c.shown);
    // (The container keeps its own verdict: an ISO image holds its members'
    // bytes as they are, and the module finds the second image in it.)
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()),
              (std::vector<std::string>{"docs/invoice.pdf.exe 1", "report\u202Efdp.exe 16",
                                        "setup.exe 8", "clean.exe 0"}));
    EXPECT_EQ(m_records[0].outcome.container->examined, 4u);
    EXPECT_EQ(m_records[0].outcome.container->flagged, 3u);
    EXPECT_EQ(m_summary.flagged, m_records[0].outcome.bits != 0 ? 4u : 3u);
    EXPECT_EQ(m_summary.members, 4u);
    // The worker's folder went with the scan.
    EXPECT_FALSE(fs::exists(m_scratch));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EachFormat,
    ::testing::Values(FormatCase{"zip", "", "zip"}, FormatCase{"7zip", "", "7z"},
                      FormatCase{"ustar", "", "tar"}, FormatCase{"pax", "gzip", "tar+gzip"},
                      FormatCase{"ustar", "bzip2", "tar+bzip2"},
                      FormatCase{"ustar", "xz", "tar+xz"}, FormatCase{"ustar", "zstd", "tar+zstd"},
                      FormatCase{"cpio", "", "cpio"}, FormatCase{"iso9660", "", "iso9660"},
                      FormatCase{"rar", "", "rar"}, FormatCase{"cab", "", "cab"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        return std::string(info.param.format) + (info.param.filter[0] != '\0' ? "_" : "") +
               info.param.filter;
    });

TEST_F(ContainerScanTest, ALoneCompressedStreamHoldsTheFileOfItsNameWithoutTheExtension) {
    EXPECT_EQ(Scan("invoice.pdf.exe.xz", WriteArchive("raw", "xz", {{"data", BoundPe()}})),
              (std::vector<std::string>{" 0", "invoice.pdf.exe 9"}));
    EXPECT_EQ(m_records[0].outcome.container->format, "xz");
}

TEST_F(ContainerScanTest, NestedContainersAreOpenedToTheDepthLimit) {
    const std::string zip = WriteArchive("zip", "", {{"docs/invoice.pdf.exe", BoundPe()}});
    const std::string seven = WriteArchive("7zip", "", {{"inner.zip", zip}, {"a.txt", "text"}});
    const std::string tar = WriteArchive("ustar", "gzip", {{"mid.7z", seven}});
    EXPECT_EQ(Scan("mail.tgz", tar),
              (std::vector<std::string>{" 0", "mid.7z 0", "mid.7z > inner.zip 0",
                                        "mid.7z > inner.zip > docs/invoice.pdf.exe 9",
                                        "mid.7z > a.txt 0"}));
    EXPECT_EQ(m_records[0].outcome.container->examined, 4u);
    EXPECT_EQ(m_records[0].outcome.container->flagged, 1u);
    ContainerLimits two;
    two.depth = 2;
    EXPECT_EQ(Scan("mail.tgz", tar, two),
              (std::vector<std::string>{" 0", "mid.7z 0", "mid.7z > inner.zip limit:depth",
                                        "mid.7z > a.txt 0"}));
}

TEST_F(ContainerScanTest, HostileMemberPathsAreLaidOutInsideTheWorkersFolderOnly) {
    const fs::path above = m_dir / "evil.exe";
    const std::vector<ArchiveMember> members = {
        {"../../evil.exe", CleanPe()},
        {"../evil.exe", CleanPe()},
        {"/tmp/abs.doc.exe", CleanPe()},
        {"nul.pdf.exe", CleanPe()},
        {"C:\\win\\x.pdf.exe", CleanPe()},
        {"a:b?.doc.exe", CleanPe()},
        {"./././x", "text"},
    };
    EXPECT_EQ(Scan("trap.zip", WriteArchive("zip", "", members)),
              (std::vector<std::string>{" 0", "../../evil.exe 0", "../evil.exe 0",
                                        "/tmp/abs.doc.exe 1", "nul.pdf.exe 1", "C:/win/x.pdf.exe 1",
                                        "a:b?.doc.exe 1", "./././x 0"}));
    EXPECT_FALSE(fs::exists(above));
    EXPECT_FALSE(fs::exists(m_dir.parent_path() / "evil.exe"));
    EXPECT_FALSE(fs::exists("/tmp/abs.doc.exe"));
}

// Deeper than a path the module can be given (259 characters on Windows,
// 4095 bytes natively), laid out shorter, with what the decoy rule reads
// kept: each gets the verdict its file gets.
TEST_F(ContainerScanTest, MembersOfPathsTooLongForTheSystemAreLaidOutShorter) {
    std::string deep;
    for (int i = 0; i < 24; ++i) {
        deep += std::string(190, static_cast<char>('a' + i)) + "/";
    }
    const std::vector<ArchiveMember> members = {
        {deep + "invoice.pdf.exe", BoundPe()},
        {deep + std::string(150, 'n') + ".txt.exe", CleanPe()},
        {deep + "setup.exe", CleanPe()},
    };
    std::vector<std::string> seen = Scan("deep.zip", WriteArchive("zip", "", members));
    for (std::string& record : seen) {
        if (record.compare(0, deep.size(), deep) == 0) {
            record = "deep/" + record.substr(deep.size());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{" 0", "deep/invoice.pdf.exe 9",
                                              "deep/" + std::string(150, 'n') + ".txt.exe 1",
                                              "deep/setup.exe 0"}));
}

TEST_F(ContainerScanTest, AnEncryptedMemberIsNotExaminedButItsNameIs) {
    const std::string zip = WriteArchive(
        "zip", "", {{"invoice.pdf.exe", BoundPe()}, {"plain.exe", CleanPe()}}, "secret");
    EXPECT_EQ(
        Scan("locked.zip", zip),
        (std::vector<std::string>{" 0", "invoice.pdf.exe 1 encrypted", "plain.exe encrypted"}));
    EXPECT_EQ(m_records[0].outcome.container->notExamined, 1u);
}

// Encrypted by the ordinary tool, as people get them: the names stay
// readable (and checked) unless the 7z headers are encrypted too, where
// even the names are hidden and the container is encrypted as a whole.
struct EncryptedCase {
    const char* label;
    std::vector<std::string> command;
    const char* archive;
    std::vector<std::string> seen;
};

void PrintTo(const EncryptedCase& c, std::ostream* os) {
    *os << c.label;
}

class Encrypted : public ContainerScanTest, public ::testing::WithParamInterface<EncryptedCase> {};

TEST_P(Encrypted, NeverReadsAsClean) {
    if (!HaveTool("7z")) {
        GTEST_SKIP() << "no 7z here";
    }
    const EncryptedCase& c = GetParam();
    const std::string archive = WriteWithTool(
        c.command, c.archive, {{"docs/clean.exe", CleanPe()}, {"docs/invoice.pdf.exe", BoundPe()}});
    EXPECT_EQ(Scan(c.archive, archive), c.seen);
    for (size_t i = 1; i < m_records.size(); ++i) {
        EXPECT_FALSE(m_records[i].outcome.Complete()) << i;
    }
    EXPECT_EQ(m_summary.members, c.seen.size() - 1);
}

const std::vector<std::string> kNamesChecked = {" 0", "docs/clean.exe encrypted",
                                                "docs/invoice.pdf.exe 1 encrypted"};

INSTANTIATE_TEST_SUITE_P(
    Tools, Encrypted,
    ::testing::Values(EncryptedCase{"SevenZip",
                                    {"7z", "a", "-bd", "-bso0", "-pSECRET", "-mhe=off"},
                                    "out.7z",
                                    kNamesChecked},
                      EncryptedCase{"SevenZipHeaders",
                                    {"7z", "a", "-bd", "-bso0", "-pSECRET", "-mhe=on"},
                                    "out.7z",
                                    {" 0", " ... encrypted"}},
                      EncryptedCase{"ZipCrypto",
                                    {"7z", "a", "-bd", "-bso0", "-tzip", "-pSECRET"},
                                    "out.zip",
                                    kNamesChecked},
                      EncryptedCase{"ZipAes",
                                    {"7z", "a", "-bd", "-bso0", "-tzip", "-pSECRET", "-mem=AES256"},
                                    "out.zip",
                                    kNamesChecked}),
    [](const ::testing::TestParamInfo<EncryptedCase>& info) { return info.param.label; });

// Cut short, as a download that stopped: the members before the cut keep
// their verdicts and one record says the rest is damaged (a 7z keeps its
// directory at the end, so nothing of it can be read).
struct CutCase {
    const char* label;
    const char* format;
    const char* filter;
    std::vector<std::string> seen;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.label;
}

class CutArchive : public ContainerScanTest, public ::testing::WithParamInterface<CutCase> {};

// Bytes that no compressor shrinks, so that the cut falls inside them.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    return bytes;
}

TEST_P(CutArchive, GivesTheMembersReadAndOneDamagedRecord) {
    const CutCase& c = GetParam();
    const std::string whole = WriteArchive(c.format, c.filter,
                                           {{"first.pdf.exe", CleanPe()},
                                            {"bound.exe", BoundPe()},
                                            {"second.exe", Noise(300000)},
                                            {"third.exe", CleanPe()}});
    std::vector<std::string> seen = Scan("cut.bin", whole.substr(0, whole.size() / 2));
    ASSERT_EQ(seen.size(), c.seen.size()) << ::testing::PrintToString(seen);
    // The last record's words are libarchive's, whatever they are.
    ASSERT_EQ(m_records.back().outcome.reason, Reason::kDamaged);
    EXPECT_FALSE(m_records.back().outcome.HasVerdict());
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(m_records[0].outcome.container->notExamined, 1u);
    EXPECT_EQ(m_summary.notExamined, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CutArchive,
    ::testing::Values(
        CutCase{"zip", "zip", "", {" 0", "first.pdf.exe 1", "bound.exe 8", "second.exe damaged"}},
        CutCase{"tar_gzip",
                "ustar",
                "gzip",
                {" 0", "first.pdf.exe 1", "bound.exe 8", "second.exe damaged"}},
        CutCase{"sevenzip", "7zip", "", {" 0", " ... damaged"}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.label; });

// A zip read by several workers at once gives the records, in the order,
// and the summary it gives read by one: its members, nested containers, the
// rest past a limit or damage said once.
struct SpreadCase {
    const char* label;
    std::string zip;
    ContainerLimits limits;
};

void PrintTo(const SpreadCase& c, std::ostream* os) {
    *os << c.label;
}

class Spread : public ContainerScanTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(Spread, GivesTheRecordsOfTheZipReadWhole) {
    const SpreadCase& c = GetParam();
    const std::vector<std::string> whole = Scan("mail.zip", c.zip, c.limits);
    const Summary summary = m_summary;
    for (unsigned parts : {2u, 3u}) {
        m_spread = parts;
        EXPECT_EQ(Scan("mail.zip", c.zip, c.limits), whole) << parts << " parts";
        EXPECT_EQ(m_summary.flagged, summary.flagged);
        EXPECT_EQ(m_summary.notExamined, summary.notExamined);
        EXPECT_EQ(m_summary.members, summary.members);
        EXPECT_EQ(m_records[0].outcome.container->examined,
                  static_cast<uint64_t>(summary.members - summary.notExamined));
    }
}

std::vector<ArchiveMember> MembersToSpread() {
    const std::string inner = WriteArchive("zip", "", {{"docs/invoice.pdf.exe", BoundPe()}});
    return {{"a.exe", CleanPe()}, {"b.pdf.exe", CleanPe()},           {"c/setup.exe", BoundPe()},
            {"inner.zip", inner}, {"report\u202Efdp.exe", CleanPe()}, {"f.txt", "text"},
            {"g.exe", CleanPe()}};
}

ContainerLimits MembersUpTo(uint64_t members) {
    ContainerLimits limits;
    limits.members = members;
    return limits;
}

INSTANTIATE_TEST_SUITE_P(
    Zips, Spread,
    ::testing::Values(SpreadCase{"members", WriteArchive("zip", "", MembersToSpread()), {}},
                      SpreadCase{"past_the_members_limit",
                                 WriteArchive("zip", "", MembersToSpread()), MembersUpTo(4)},
                      SpreadCase{
                          "cut",
                          [] {
                              std::vector<ArchiveMember> members = MembersToSpread();
                              members.insert(members.begin() + 3, {"noise.bin", Noise(300000)});
                              const std::string zip = WriteArchive("zip", "", members);
                              return zip.substr(0, zip.size() * 2 / 3);
                          }(),
                          {}}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) { return info.param.label; });

TEST_F(ContainerScanTest, ACutArchiveGivesTheMembersReadAndOneDamagedRecord) {
    const std::string big(300000, 'x');
    const std::string tar = WriteArchive(
        "ustar", "", {{"first.pdf.exe", CleanPe()}, {"second.exe", big}, {"third.exe", CleanPe()}});
    const std::vector<std::string> seen = Scan("cut.tar", tar.substr(0, 100000));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "first.pdf.exe 1");
    EXPECT_EQ(seen[2].substr(0, 11), "second.exe ");
    EXPECT_NE(seen[2].find("damaged"), std::string::npos) << seen[2];
}

TEST_F(ContainerScanTest, BombsEndAtALimitQuicklyAndNeverReadAsClean) {
    const std::string zeros(200u << 20, '\0');
    const std::string zip =
        WriteArchive("zip", "", {{"zeros.pdf", zeros}, {"after.exe", CleanPe()}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Scan("bomb.zip", zip),
              (std::vector<std::string>{" 0", "zeros.pdf limit:ratio", "after.exe 0"}));
    ContainerLimits small;
    small.memberBytes = 1u << 20;
    EXPECT_EQ(Scan("bomb.zip", zip, small),
              (std::vector<std::string>{" 0", "zeros.pdf limit:member-size", "after.exe 0"}));
    small.memberBytes = 512u << 20;
    small.totalBytes = 1u << 20;
    small.ratio = 1000000;
    EXPECT_EQ(Scan("bomb.zip", zip, small),
              (std::vector<std::string>{" 0", "zeros.pdf limit:total-size"}));
    // (Not a timing assertion: a bound on what the limits let through.)
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_GT(m_summary.notExamined, 0u);
}

// A member of 3 GiB (a sparse entry: the archive holds a few kilobytes) is
// a member too large for a 32-bit size: it ends at a limit, never clean, and
// what was laid out of it does not stay in the worker's folder.
TEST_F(ContainerScanTest, AMemberOfThreeGibibytesEndsAtALimitAndIsNotKept) {
    const std::string tar =
        WriteArchive("pax", "", {{"big.exe", BoundPe(), 3ull << 30}, {"after.exe", CleanPe()}});
    ASSERT_LT(tar.size(), 64u << 10);
    EXPECT_EQ(Scan("big.tar", tar),
              (std::vector<std::string>{" 0", "big.exe limit:ratio", "after.exe 0"}));
    EXPECT_FALSE(fs::exists(m_scratch));
    ContainerLimits lifted;
    lifted.ratio = 4000000000u;
    lifted.memberBytes = 64u << 20;
    EXPECT_EQ(Scan("big.tar", tar, lifted),
              (std::vector<std::string>{" 0", "big.exe limit:member-size", "after.exe 0"}));
    EXPECT_FALSE(fs::exists(m_scratch));
    ASSERT_EQ(m_records.size(), 3u);
    EXPECT_FALSE(m_records[1].outcome.Complete());
    EXPECT_EQ(m_summary.notExamined, 1u);
}

// Entries of the central directory that share one local header and its
// data: libarchive reads a local header once, however many entries point at
// it, and names the member as that header does. A thousand entries over one
// mebibyte cost that mebibyte, not a thousand; a reader that took each entry
// by its offset would meet the limit of all bytes instead.
TEST_F(ContainerScanTest, OverlappingZipEntriesCostTheirSharedBytesOnce) {
    EXPECT_EQ(Scan("overlap.zip", vorn::samples::StoredZip({{"setup.exe", BoundPe()}},
                                                           {{"setup.exe", 0}, {"setup.exe", 0}})),
              (std::vector<std::string>{" 12", "setup.exe 8"}));
    std::vector<vorn::samples::ZipEntry> many;
    for (int i = 0; i < 1000; ++i) {
        many.push_back({"big.exe", 0});
    }
    ContainerLimits small;
    small.totalBytes = 4u << 20;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        Scan("overlap.zip", vorn::samples::StoredZip({{"big.exe", Noise(1u << 20)}}, many), small),
        (std::vector<std::string>{" 0", "big.exe 0"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// An ISO image whose files begin at the image's first byte and span all of
// it: each file is the image itself, which holds itself `copies` times
// again, a tree that grows by that factor at every level. (The image's
// directory records are patched: the extent's block and length, each
// stored little-endian and then big-endian, in the primary and the Joliet
// directory.)
std::string SelfHoldingIso(int copies) {
    std::vector<ArchiveMember> members = {{"a.exe", CleanPe()}};
    for (int i = 0; i < copies; ++i) {
        members.push_back({"self" + std::to_string(i) + ".iso", "placeholder"});
    }
    std::string image = WriteArchive("iso9660", "", members);
    const auto size = static_cast<uint32_t>(image.size());
    int patched = 0;
    for (int i = 0; i < copies; ++i) {
        const std::string name = "self" + std::to_string(i) + ".iso";
        std::string joliet;
        for (const char c : name) {
            joliet += std::string(1, '\0') + c;
        }
        std::string primary;
        for (const char c : name) {
            primary += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        for (const std::string& id : {primary + ";1", primary, joliet}) {
            for (size_t at = image.find(id); at != std::string::npos; at = image.find(id, at + 1)) {
                if (at < 33 || static_cast<uint8_t>(image[at - 1]) != id.size()) {
                    continue;  // not a record's identifier (a Rock Ridge name, say)
                }
                const size_t record = at - 33;
                for (int b = 0; b < 4; ++b) {
                    image[record + 2 + b] = image[record + 6 + b] = '\0';
                    image[record + 10 + b] = static_cast<char>(size >> (8 * b));
                    image[record + 17 - b] = static_cast<char>(size >> (8 * b));
                }
                ++patched;
            }
        }
    }
    EXPECT_EQ(patched, 2 * copies);
    return image;
}

TEST_F(ContainerScanTest, AMemberThatIsItsContainerEndsAtALimit) {
    ContainerLimits shallow;
    shallow.depth = 3;
    const std::vector<std::string> one = Scan("self.iso", SelfHoldingIso(1), shallow);
    EXPECT_EQ(one, (std::vector<std::string>{" 12", "self0.iso 12", "self0.iso > self0.iso 12",
                                             "self0.iso > self0.iso > self0.iso 12 limit:depth",
                                             "self0.iso > self0.iso > a.exe 0",
                                             "self0.iso > a.exe 0", "a.exe 0"}));
    // Three copies at every level: the bytes of all members run out first.
    ContainerLimits small;
    small.totalBytes = 64u << 20;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> three = Scan("self.iso", SelfHoldingIso(3), small);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_FALSE(three.empty());
    EXPECT_EQ(m_records.back().limit, "total-size") << three.back();
    EXPECT_GT(m_summary.notExamined, 0u);
}

// An xz stream whose LZMA2 filter asks for a dictionary of `property`
// (40: 4 GiB): the property is the filter's one byte in the first block's
// header, which ends in a CRC-32 of itself. The header follows the 12 bytes
// of the stream's: its size ((first byte + 1) * 4), its flags (the number
// of filters less one in the low two bits; 0x40 and 0x80: a compressed and
// an uncompressed size follow, as variable-length numbers), then each
// filter's ID, the size of its properties, and the properties.
std::string WithLzma2Dictionary(std::string xz, uint8_t property) {
    const size_t at = 12;
    const size_t size = (static_cast<uint8_t>(xz.at(at)) + 1u) * 4u;
    const auto flags = static_cast<uint8_t>(xz.at(at + 1));
    size_t pos = at + 2;
    const auto skipNumber = [&] {
        while ((static_cast<uint8_t>(xz.at(pos++)) & 0x80) != 0) {
        }
    };
    if ((flags & 0x40) != 0) {
        skipNumber();
    }
    if ((flags & 0x80) != 0) {
        skipNumber();
    }
    EXPECT_EQ(flags & 3, 0) << "one filter";
    EXPECT_EQ(xz.at(pos), '\x21') << "LZMA2";
    EXPECT_EQ(xz.at(pos + 1), '\x01') << "one byte of properties";
    xz.at(pos + 2) = static_cast<char>(property);
    const uint32_t crc = vorn::samples::Crc32(xz.substr(at, size - 4));
    for (int b = 0; b < 4; ++b) {
        xz.at(at + size - 4 + b) = static_cast<char>(crc >> (8 * b));
    }
    return xz;
}

// A header that asks libarchive's decoder for more memory than a worker may
// use while it reads containers: the allocation fails inside the worker and
// the container ends at the memory limit. Unbounded, the same stream reads,
// since the dictionary is reserved but never touched.
TEST_F(ContainerScanTest, ADictionaryBeyondTheWorkersAddressSpaceEndsAtTheMemoryLimit) {
#if defined(_WIN32)
    GTEST_SKIP() << "a 32-bit Windows worker's own address space is its bound";
#endif
    if (!kAddressSpaceBounded) {
        GTEST_SKIP() << "a sanitizer's build reserves more address space than any bound";
    }
    const std::string xz = WithLzma2Dictionary(WriteArchive("raw", "xz", {{"d", CleanPe()}}), 40);
    EXPECT_EQ(Scan("invoice.pdf.exe.xz", xz),
              (std::vector<std::string>{" 0", " ... limit:memory"}));
    EXPECT_NE(m_records.back().outcome.message.find("--container-memory"), std::string::npos);
    ContainerLimits unbounded;
    unbounded.addressSpace = 0;
    EXPECT_EQ(Scan("invoice.pdf.exe.xz", xz, unbounded),
              (std::vector<std::string>{" 0", "invoice.pdf.exe 1"}));
}

// Bytes that pack about as well as machine code does (a few to one).
std::string CodeLike(size_t size, uint32_t seed) {
    std::string bytes = Noise(size + seed % 7);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] =
            (i % 4 == 0) ? bytes[i] : static_cast<char>("\x8b\x45\x08\xc3"[i % 4] ^ (bytes[i] & 1));
    }
    return bytes.substr(seed % 7);
}

// A solid archive packs its members in one stream: libarchive unpacks ahead,
// and a member can come out of what was unpacked for the one before it
// without a packed byte read meanwhile. Its ratio is the archive's so far,
// not a member's alone.
TEST_F(ContainerScanTest, MembersOfASolidArchivePackedAsCodeIsAreNoBomb) {
    std::vector<ArchiveMember> members;
    std::vector<std::string> want = {" 0"};
    for (uint32_t i = 0; i < 4; ++i) {
        members.push_back({"m" + std::to_string(i) + ".dll", CodeLike((3u << 19) + i * 4099, i)});
        want.push_back(members.back().name + " 0");
    }
    EXPECT_EQ(Scan("solid.7z", WriteArchive("7zip", "", members)), want);
    if (HaveTool("7z")) {
        EXPECT_EQ(Scan("solid.7z", WriteWithTool({"7z", "a", "-bd", "-bso0"}, "out.7z", members)),
                  want);
    }
}

TEST_F(ContainerScanTest, MembersPastTheCountLimitGetOneRecordForTheRest) {
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 20000; ++i) {
        members.push_back({"m" + std::to_string(i) + ".txt", "x"});
    }
    const std::vector<std::string> seen = Scan("many.tar", WriteArchive("ustar", "", members));
    ASSERT_EQ(seen.size(), 10002u);
    EXPECT_EQ(seen[10000], "m9999.txt 0");
    EXPECT_EQ(seen[10001], "m10000.txt ... limit:members");
    EXPECT_EQ(m_records[0].outcome.container->examined, 10000u);
    EXPECT_EQ(m_records[0].outcome.container->notExamined, 1u);
    ContainerLimits all;
    all.members = 20000;
    EXPECT_EQ(Scan("many.tar", WriteArchive("ustar", "", members), all).size(), 20001u);
}

}  // namespace
}  // namespace vorn::scan

// This program is its own worker: the pool starts it again with the
// worker's arguments.
int main(int argc, char** argv) {
    if (!vorn::scan::IsWorkerInvocation(std::vector<std::string>(argv + 1, argv + argc))) {
        // The writer converts names through the locale: UTF-8 names need one.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    return vorn::test::SelfWorkerTestMain(argc, argv);
}
