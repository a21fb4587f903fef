// The members of a container, each examined as a file on disk is: the
// module's checks on its bytes laid out under its own path, the name as a
// person sees it on its own name. With libarchive, in worker processes only;
// elsewhere (--in-process, a Windows scanner built without libarchive) a
// container is recognised and said to be shut, never reported as clean.

#include <algorithm>
#include <chrono>
#include <optional>

#include "evidence/file_evidence.h"
#include "examine/address_space_bound.h"
#include "examine/examine.h"
#include "examine/member_folder.h"
#include "examine/member_layout.h"
#include "names/name_view.h"
#include "system/names.h"
#include "system/text.h"
#include "vorn/detect_faker.h"

namespace vorn::scan {

namespace {

#if !defined(VORN_HAVE_LIBARCHIVE)
constexpr const char* kShutWords =
    "containers are not opened by this Windows scanner, built without libarchive "
    "(scripts/windows-archive builds it)";
#else
constexpr const char* kShutWords =
    "containers are opened by worker processes only, not with --in-process";
#endif

void MarkShut(Outcome& outcome) {
    if (outcome.reason == Reason::kNone) {
        outcome.reason = Reason::kUnsupported;
        outcome.message = kShutWords;
    }
}

}  // namespace

// A zip's members can each be found by its own offset, so a part's worker
// passes over the others without unpacking them; other formats are read in
// one stream (a solid 7z, a compressed tar) and are not spread.
constexpr char kZipHeader[4] = {'P', 'K', 3, 4};
// No fewer bytes of the container for each part.
constexpr uint64_t kBytesPerPart = 16ull << 20;

uint32_t Examiner::SpreadPartsOf(const HeldFile& held) const {
#if defined(VORN_HAVE_LIBARCHIVE)
    char first[4] = {};
    if (m_settings.spread < 2 || m_settings.containers != ContainerMode::kOpen ||
        m_settings.scratch.empty() || held.Size() < m_settings.spreadFrom ||
        held.ReadAt(0, first, sizeof first) != sizeof first ||
        !std::equal(first, first + 4, kZipHeader)) {
        return 1;
    }
    const uint64_t parts = std::max<uint64_t>(2, held.Size() / kBytesPerPart);
    return static_cast<uint32_t>(std::min<uint64_t>(parts, m_settings.spread));
#else
    (void)held;
    return 1;
#endif
}

Outcome Examiner::ExaminePart(const NativePath& native, const std::u16string& modulePath,
                              const SpreadPart& part) {
    HeldFile held;
    std::string message;
    const Reason reason = held.Open(native, message);
    if (reason != Reason::kNone) {
        return Outcome::NotExamined(reason, message);
    }
    FileState now;
    if (!held.State(now) || now != part.state) {
        return Outcome::NotExamined(Reason::kChanged,
                                    "it changed while workers read the parts of its members");
    }
    Outcome outcome;
    ContainerBudget budget;
    budget.deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(m_settings.limits.seconds);
    ExamineContainer(held, Utf16ToUtf8(std::u16string(LastPathComponent(modulePath))),
                     ContainerMagic::kStrong, 1, budget, outcome, part);
    return outcome;
}

void Examiner::ExamineContainer(const HeldFile& held, const std::string& leaf, ContainerMagic magic,
                                uint32_t depth, ContainerBudget& budget, Outcome& outcome,
                                const SpreadPart& part) {
#if defined(VORN_HAVE_LIBARCHIVE)
    if (m_settings.containers != ContainerMode::kOpen || m_settings.scratch.empty()) {
        MarkShut(outcome);
        return;
    }
    // The worker's own folder, made when its first container comes.
    std::string error;
    if (!MakePrivateFolder(m_settings.scratch, true, error)) {
        outcome.reason = outcome.reason == Reason::kNone ? Reason::kOpenFailed : outcome.reason;
        outcome.message = "cannot make the folder for the members of containers";
        return;
    }
    auto report = std::make_shared<ContainerReport>();
    const ExamineMemberFn examine = [&](const LaidOutMember& member, ContainerMember& into) {
        ExamineMember(member, depth, budget, into);
    };
    // The outermost container bounds the walk, nested ones included.
    std::optional<AddressSpaceBound> bound;
    if (depth == 1) {
        bound.emplace(
            AddressSpaceBoundFor(m_settings.limits.addressSpace, m_settings.limits.memberBytes));
    }
    if (!WalkContainer(held, leaf, magic, m_settings.scratch, "c" + std::to_string(depth),
                       m_settings.limits, budget, examine, *report, part)) {
        return;
    }
    outcome.container = std::move(report);
    // Natively a writer may have changed the container while its members
    // were read (the walk read no further than its size at the start, but
    // what lies before may be rewritten): its members then need not be
    // what the file holds, and its record says so.
    FileState after;
    if (HeldFile::MayChangeWhileHeld() && outcome.reason == Reason::kNone &&
        (!held.State(after) || after != held.StateAtOpen())) {
        outcome.reason = Reason::kChanged;
        outcome.message = "it changed while its members were read";
    }
#else
    (void)held;
    (void)part;
    (void)leaf;
    (void)magic;
    (void)depth;
    (void)budget;
    MarkShut(outcome);
#endif
}

void Examiner::ExamineMember(const LaidOutMember& member, uint32_t depth, ContainerBudget& budget,
                             ContainerMember& into) {
    Outcome& outcome = into.outcome;
    std::u16string modulePath;
    std::string why;
    const bool nameable = ModulePathOf(member.path, modulePath, why) == Reason::kNone;
    ContainerMagic magic = ContainerMagic::kNone;
    HeldFile held;
    if (!nameable) {
        outcome = Outcome::NotExamined(Reason::kName, why);
    } else if (member.written) {
        outcome = ExamineFile(held, member.path, modulePath, depth < UINT32_MAX ? &magic : nullptr);
    } else if ((m_settings.selection & DF_EXTENSION) != 0) {
        // Its bytes cannot be had: the decoy-extension rule still reads its
        // path, with the checks' own code.
        if (std::optional<ExtEvidence> ext = ExtensionEvidence(modulePath)) {
            outcome.examined = true;
            outcome.bits |= DF_EXTENSION;
            outcome.evidence.ext = std::move(ext);
        }
    }
    if ((m_settings.selection & kNameBit) != 0) {
        // The name as the container gives it, not as it was laid out.
        std::u16string leaf;
        if (!Utf8ToUtf16(std::string(MemberLeafName(member.name)), leaf)) {
            leaf = std::u16string(LastPathComponent(modulePath));
        }
        outcome = WithNameFinding(leaf, std::move(outcome));
    }
    if (magic == ContainerMagic::kNone) {
        return;
    }
    if (depth >= m_settings.limits.depth) {
        if (outcome.reason == Reason::kNone) {
            outcome.reason = Reason::kLimit;
            outcome.message = "a container nested more than " +
                              std::to_string(m_settings.limits.depth) +
                              " deep is not opened (--container-depth)";
            into.limit = "depth";
        }
        return;
    }
    ExamineContainer(held, std::string(MemberLeafName(member.name)), magic, depth + 1, budget,
                     outcome);
}

}  // namespace vorn::scan
