// The scanner's reader of containers (libarchive's walk, the layout of
// members in a worker's folder) over an arbitrary file, and over the
// containers found among its members, three deep. Whatever the bytes:
// every member is laid out as a regular file strictly below the folder of
// its container, through real folders only, and nothing is left or written
// anywhere else; every member gets exactly one record, or the container one
// record for the rest, the last; what was not examined never reads as
// clean (the examiner here calls every member it is shown clean, the worst
// it could say); the counts are those of the records; and no descriptor
// stays open.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "examine/archive_walk.h"
#include "examine/container_magic.h"
#include "support/fuzz_env.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn::scan;

constexpr size_t kMaxInput = 1 << 20;
constexpr uint32_t kDepth = 3;

// Small limits, so that each of them is met within an input's time.
ContainerLimits Limits() {
    ContainerLimits limits;
    limits.depth = kDepth;
    limits.members = 64;
    limits.memberBytes = 256u << 10;
    limits.totalBytes = 2u << 20;
    limits.seconds = 10;
    return limits;
}

struct Places {
    std::string input;    // the file holding the input
    std::string scratch;  // the worker's folder
    std::string parent;   // holds the two, nothing else
};

const Places& Here() {
    static const Places places = [] {
        Places p;
        p.input = vorn::fuzz::ScratchPath("container/input").native;
        p.parent = fs::path(p.input).parent_path().string();
        p.scratch = p.parent + "/members";
        fs::create_directories(p.scratch);
        return p;
    }();
    return places;
}

ContainerMagic MagicOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[kContainerHeadSize] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const auto headSize = static_cast<size_t>(in.gcount());
    in.clear();
    uint8_t iso[kIsoIdentifierSize] = {};
    in.seekg(static_cast<std::streamoff>(kIsoIdentifierAt));
    in.read(reinterpret_cast<char*>(iso), sizeof iso);
    const auto isoSize = static_cast<size_t>(in.gcount());
    return TestContainerMagic(vorn::checks::ByteView(head, headSize),
                              vorn::checks::ByteView(iso, isoSize));
}

// `path` lies strictly below `folder`, part by part, each part a real
// folder (no link) and the last a regular file when it was written.
void CheckLaidOut(const std::string& folder, const std::string& path, bool written) {
    FUZZ_CHECK(path.size() > folder.size() + 1);
    FUZZ_CHECK(path.compare(0, folder.size() + 1, folder + "/") == 0);
    std::string at = folder;
    size_t from = folder.size() + 1;
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos) {
            to = path.size();
        }
        const std::string part = path.substr(from, to - from);
        FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        at += "/" + part;
        struct stat st {};
        const bool last = to == path.size();
        if (written || !last) {
            const bool exists = lstat(at.c_str(), &st) == 0;
            // A folder of a member not written may not have been made.
            FUZZ_CHECK(exists || !written);
            if (exists) {
                FUZZ_CHECK(last ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
            }
        }
        from = to + 1;
    }
}

// How many records `report` holds at every depth.
uint64_t RecordsOf(const ContainerReport& report) {
    uint64_t records = 0;
    for (const ContainerMember& member : report.members) {
        records += 1 + (member.outcome.container ? RecordsOf(*member.outcome.container) : 0);
    }
    return records;
}

// Walks the container `file` at `depth` and checks its report; the members
// that are containers again are walked the same way, to kDepth.
bool Walk(const std::string& file, ContainerMagic magic, uint32_t depth, ContainerBudget& budget,
          ContainerReport& report) {
    const std::string folder = Here().scratch + "/c" + std::to_string(depth);
    struct Call {
        std::string name;
        bool written;
    };
    std::vector<Call> calls;
    const ExamineMemberFn examine = [&](const LaidOutMember& member, ContainerMember& into) {
        calls.push_back({member.name, member.written});
        CheckLaidOut(folder, member.path, member.written);
        // The worst an examiner can say: clean, whatever it was shown.
        into.outcome = Outcome();
        into.outcome.examined = true;
        if (!member.written || depth >= kDepth) {
            return;
        }
        const ContainerMagic inner = MagicOf(member.path);
        if (inner == ContainerMagic::kNone) {
            return;
        }
        auto nested = std::make_shared<ContainerReport>();
        if (Walk(member.path, inner, depth + 1, budget, *nested)) {
            into.outcome.container = std::move(nested);
        }
    };
    HeldFile held;
    std::string why;
    FUZZ_CHECK(held.Open(file, why) == Reason::kNone);
    const bool opened =
        WalkContainer(held, "sample.pdf.exe.gz", magic, Here().scratch, "c" + std::to_string(depth),
                      Limits(), budget, examine, report);
    // The container's folder goes when it is done.
    struct stat st {};
    FUZZ_CHECK(lstat(folder.c_str(), &st) != 0);
    if (!opened) {
        FUZZ_CHECK(report.members.empty() && calls.empty());
        return false;
    }
    const size_t records = report.members.size();
    const bool hasRest = records > 0 && report.members.back().rest;
    FUZZ_CHECK(calls.size() + (hasRest ? 1 : 0) == records);
    for (size_t i = 0; i < records; ++i) {
        const ContainerMember& member = report.members[i];
        FUZZ_CHECK(member.rest == (hasRest && i + 1 == records));
        if (member.rest) {
            FUZZ_CHECK(!member.outcome.examined && member.outcome.reason != Reason::kNone);
        } else {
            FUZZ_CHECK(member.name == calls[i].name);
            // A member whose bytes were not laid out is never clean.
            FUZZ_CHECK(calls[i].written || member.outcome.reason != Reason::kNone);
        }
        FUZZ_CHECK((member.outcome.reason == Reason::kLimit) == !member.limit.empty());
        FUZZ_CHECK(member.outcome.bits == 0);
    }
    FUZZ_CHECK(report.flagged == 0);
    FUZZ_CHECK(report.examined + report.notExamined == RecordsOf(report));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::SetUpInstall(vorn::fuzz::Companions::kNone);
    (void)Here();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const Places& here = Here();
    vorn::fuzz::WriteFile(here.input, data, size);
    const int descriptors = vorn::fuzz::OpenDescriptors();
    ContainerMagic magic = MagicOf(here.input);
    // Bytes without a signature are handed over too: the reader must hold
    // against whatever libarchive takes them for.
    if (magic == ContainerMagic::kNone) {
        magic = ContainerMagic::kWeak;
    }
    ContainerBudget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Limits().seconds);
    ContainerReport report;
    Walk(here.input, magic, 1, budget, report);
    FUZZ_CHECK(budget.members <= Limits().members);
    FUZZ_CHECK(vorn::fuzz::OpenDescriptors() == descriptors);
    // Nothing left in the worker's folder, nothing new beside it.
    FUZZ_CHECK(fs::is_empty(here.scratch));
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(here.parent)) {
        FUZZ_CHECK(entry.path() == here.input || entry.path() == here.scratch);
        ++entries;
    }
    FUZZ_CHECK(entries == 2);
    return 0;
}
