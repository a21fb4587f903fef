#include "examine/examine.h"

#include <climits>
#include <vector>

#include "checks/byte_view.h"
#include "evidence/file_evidence.h"
#include "evidence/icon_evidence.h"
#include "examine/held_file.h"
#include "examine/held_open.h"
#include "examine/install_lists.h"
#include "examine/log_tap.h"
#include "examine/mapping_guard.h"
#include "examine/module_lines.h"
#include "install/install_dirs.h"
#include "names/name_view.h"
#include "platform/mapped_file.h"
#include "platform/platform.h"
#include "system/text.h"
#include "vorn/detect_faker.h"

namespace vorn::scan {

namespace {

constexpr int32_t kErrorLevel = 5;
// The bound-executable check takes the low 32 bits of a file's size.
constexpr uint64_t kLargestWholeForBind = 0xFFFFFFFFull;

// The first failure line of a selected check, if any, or else the lasting
// failure; a failure said once for the detector's life is kept in `lasting`.
LineMeaning FirstFailure(const std::vector<LogLine>& lines, int32_t selection, uint64_t size,
                         LineMeaning& lasting) {
    LineMeaning first;
    for (const LogLine& line : lines) {
        if (line.level < kErrorLevel) {
            continue;
        }
        const LineMeaning meaning = MeaningOfLine(line.text);
        if (meaning.lasting && lasting.check == 0) {
            lasting = meaning;
        }
        // An empty file cannot be mapped and holds nothing to find.
        if (first.check == 0 && meaning.check != 0 && (meaning.check & selection) != 0 &&
            !(meaning.mapping && size == 0)) {
            first = meaning;
        }
    }
    return first.check == 0 && (lasting.check & selection) != 0 ? lasting : first;
}

// The evidence of the module's bits, read while the file is still held (and,
// natively, guarded against a mapping cut short). False when a bit found
// has no evidence in the file as it is now: it changed after the module read
// it, or can no longer be read.
bool GatherEvidence(const std::u16string& modulePath, IconEvidenceSource& icons, Outcome& outcome) {
    Evidence& evidence = outcome.evidence;
    // Only an icon module that tells gives evidence of bit 2; one that does
    // not leaves the bit without it.
    if ((outcome.bits & DF_ICON) != 0) {
        evidence.icon = icons.Describe(modulePath);
    }
    if ((outcome.bits & DF_EXTENSION) != 0) {
        evidence.ext = ExtensionEvidence(modulePath);
        if (!evidence.ext) {
            return false;
        }
    }
    if ((outcome.bits & (DF_ENTRYPOINT | DF_BIND)) == 0) {
        return true;
    }
    // The file is read as the module reads it: one view of the whole file.
    const platform::MappedFile file = platform::MappedFile::Open(modulePath.c_str());
    if (!file.IsValid()) {
        return false;
    }
    const checks::ByteView bytes(file.Data(), file.Size());
    if ((outcome.bits & DF_ENTRYPOINT) != 0) {
        evidence.ep = EntryPointEvidence(bytes);
        if (!evidence.ep) {
            return false;
        }
    }
    if ((outcome.bits & DF_BIND) != 0) {
        evidence.bind = BindingEvidence(bytes);
        if (!evidence.bind) {
            return false;
        }
    }
    return true;
}

}  // namespace

Examiner::~Examiner() {
    if (m_detector != nullptr) {
        m_host.Release(m_detector);
    }
}

ExaminerStart Examiner::Start(const fs::path& modulePath, const std::string& shownModule,
                              const ExamineSettings& settings) {
    ExaminerStart start;
    m_settings = settings;
    InstallMappingGuard();
    if (!m_host.Load(modulePath, shownModule, start.error)) {
        return start;
    }
    // Every line while the detector is made, to see whether the icon module
    // loaded; afterwards the failure lines only, unless all are wanted.
    m_tap = InstallLogTap(INT32_MIN, start.tapMessage);
    start.tapInstalled = m_tap;
    std::vector<LogLine> lines;
    CollectLinesOfThisThread(m_tap ? &lines : nullptr);
    m_detector = m_host.Create();
    CollectLinesOfThisThread(nullptr);
    // The module and its icon module are loaded now: on Windows their opens
    // of the examined path are routed to the held handle.
    RouteHeldOpens();
    if (m_tap) {
        SetLogTapLevel(settings.explain ? INT32_MIN : kErrorLevel);
    }
    if (m_detector == nullptr) {
        start.error = "the module's CreateObject failed";
        return start;
    }
    LookAtInstall(start);
    if (!m_tap) {
        start.icon = IconStateWithoutLines(start.iconMessage);
    } else {
        start.icon = IconState::kUnavailable;
        start.iconMessage = "the icon module gave no detector object";
        for (const LogLine& line : lines) {
            if (IsIconModuleLoadedLine(line.text)) {
                start.icon = IconState::kLoaded;
                start.iconMessage.clear();
                break;
            }
            const LineMeaning meaning = MeaningOfLine(line.text);
            if (meaning.check == DF_ICON) {
                start.iconMessage = meaning.what + (": " + line.text);
            }
        }
    }
    start.ok = true;
    return start;
}

IconState Examiner::IconStateWithoutLines(std::string& message) const {
    // Without the module's lines the module's file and its list can be
    // looked at; whether the module loads stays unknown.
    const std::u16string path = GetEngineDir() + u"pim\\VornDetectIcon.dll";
    if (!IsFullyQualifiedPath(path) || !platform::PathExists(path.c_str())) {
        message = "no icon module at " + Utf16ToUtf8(path) + " (is an install registered?)";
        return IconState::kUnavailable;
    }
    message = IconListProblem(GetEngineDir() + u"pim\\iconlist.dat");
    return message.empty() ? IconState::kUnknown : IconState::kUnavailable;
}

void Examiner::LookAtInstall(ExaminerStart& start) const {
    const int32_t selection = m_settings.selection;
    if ((selection & DF_EXTENSION) != 0) {
        ExtensionListFacts list = LookAtExtensionList();
        if (!list.findsNothing.empty()) {
            start.warnings.push_back(std::move(list.findsNothing));
        }
        if (!m_tap) {
            start.extensionUnusable = std::move(list.unusable);
        }
    }
    // An install without its logging DLL: the module's failures go unsaid.
    if (!m_tap && (selection & kModuleBits) != 0 && IsFullyQualifiedPath(GetEngineDir())) {
        start.warnings.push_back(
            "the module's failure lines cannot be seen (" + start.tapMessage +
            "): a file that a check of the module fails to read, although the scanner could "
            "open and map it, reads as if nothing was found");
    }
}

Outcome WithNameFinding(const std::u16string& modulePath, Outcome outcome) {
    std::optional<NameEvidence> name = AnalyzeName(LastPathComponent(modulePath));
    if (name) {
        outcome.examined = true;
        outcome.bits |= kNameBit;
        outcome.evidence.name = std::move(name);
    }
    return outcome;
}

Outcome Examiner::Examine(const NativePath& native, const std::u16string& modulePath,
                          bool followLink, const SpreadPart& part, SpreadPart* ask) {
    if (part.IsPart()) {
        return ExaminePart(native, modulePath, part);
    }
    ContainerMagic magic = ContainerMagic::kNone;
    HeldFile held;
    Outcome outcome =
        ExamineFile(held, native, modulePath,
                    m_settings.containers != ContainerMode::kOff ? &magic : nullptr, followLink);
    if ((m_settings.selection & kNameBit) != 0) {
        outcome = WithNameFinding(modulePath, std::move(outcome));
    }
    if (magic != ContainerMagic::kNone && ask != nullptr) {
        if (const uint32_t parts = SpreadPartsOf(held); parts > 1 && held.State(ask->state)) {
            ask->count = parts;
            return outcome;
        }
    }
    if (magic != ContainerMagic::kNone) {
        ContainerBudget budget;
        budget.deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(m_settings.limits.seconds);
        ExamineContainer(held, Utf16ToUtf8(std::u16string(LastPathComponent(modulePath))), magic, 1,
                         budget, outcome);
    }
    return outcome;
}

Outcome Examiner::ExamineFile(HeldFile& held, const NativePath& native,
                              const std::u16string& modulePath, ContainerMagic* magic,
                              bool followLink) {
    std::string message;
    Reason reason = held.Open(native, message, followLink);
    if (reason != Reason::kNone) {
        return Outcome::NotExamined(reason, message);
    }
    const uint64_t size = held.Size();
    const FileState& before = held.StateAtOpen();
    const bool watch = HeldFile::MayChangeWhileHeld();
    if (magic != nullptr) {
        // The few bytes every file pays for, read through the handle held:
        // one read for nearly every file that is no container, none for an
        // empty one (which holds none, and which its open has read already).
        *magic = size == 0
                     ? ContainerMagic::kNone
                     : TestContainerMagicOf(size, [&](uint64_t offset, void* buffer, size_t count) {
                           return held.ReadAt(offset, buffer, count);
                       });
    }
    Outcome outcome;
    if ((m_settings.selection & kModuleBits) == 0) {
        // Only the name is asked about: the file is there, and that is all
        // the module would be needed for.
        outcome.examined = true;
        return outcome;
    }
    reason = held.CheckMappable(size, message);
    if (reason != Reason::kNone) {
        return Outcome::NotExamined(reason, message);
    }

    std::vector<LogLine> lines;
    bool truncated = false;
    bool evidenceRead = false;
    {
        GuardedExamination guard;
        // The module and the evidence read the file held, not what its name
        // leads to now.
        const HeldOpenScope heldOpen(modulePath, held.Handle());
        CollectLinesOfThisThread(m_tap ? &lines : nullptr);
        outcome.bits = m_detector->Detect(reinterpret_cast<const VornChar*>(modulePath.c_str()),
                                          m_settings.selection);
        CollectLinesOfThisThread(nullptr);
        evidenceRead = !m_settings.evidence || GatherEvidence(modulePath, m_iconEvidence, outcome);
        truncated = guard.SawTruncation();
    }
    outcome.examined = true;

    FileState after;
    const bool stateRead = watch && held.State(after);
    // On Windows, where the hold keeps the file itself as it is, only the
    // name is asked about: a folder on its path may have been renamed.
    const HeldFile::Naming naming =
        !watch || stateRead ? held.NamedBy(native, after) : HeldFile::Naming::kHeld;
    const int32_t selection = m_settings.selection;
    if (truncated) {
        outcome.reason = Reason::kChanged;
        outcome.message = "it shrank while the module read it";
    } else if (stateRead && after.links == 0) {
        // Its last name removed: the bytes read were still the file's, but
        // it is no longer there to be what the record names.
        outcome.reason = Reason::kChanged;
        outcome.message = naming == HeldFile::Naming::kAnother
                              ? "its name was given to another file during the examination"
                              : "it was deleted during the examination";
    } else if (naming == HeldFile::Naming::kNothing) {
        outcome.reason = Reason::kChanged;
        outcome.message = "it was renamed during the examination: its name names no file now";
    } else if (watch && (!stateRead || after != before)) {
        outcome.reason = Reason::kChanged;
        outcome.message = "its size or modification time changed during the examination";
    } else if (naming == HeldFile::Naming::kAnother) {
        outcome.reason = Reason::kChanged;
        outcome.message = "its name was given to another file during the examination";
    } else if (!evidenceRead) {
        outcome.reason = Reason::kChanged;
        outcome.message = "what the module found is no longer in the file";
    } else if (const LineMeaning failure = FirstFailure(lines, selection, size, m_lasting);
               failure.check != 0) {
        outcome.reason = failure.reason;
        outcome.message = failure.what;
    } else if (size > kLargestWholeForBind && (selection & DF_BIND) != 0) {
        outcome.reason = Reason::kTooLarge;
        outcome.message = "the bound-executable check reads files of less than 4 GiB only";
    }
    if (m_settings.explain) {
        outcome.lines = std::move(lines);
    }
    return outcome;
}

}  // namespace vorn::scan
