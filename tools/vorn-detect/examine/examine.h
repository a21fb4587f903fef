// One file, synchronously, to an outcome: the scanner's own open first, then
// Detect, then what the module's failure lines and the file's state after
// the examination say. The same code runs in the scanner's process and in
// each worker process; it knows nothing of threads, workers or formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "evidence/icon_evidence.h"
#include "examine/archive_walk.h"
#include "examine/container_magic.h"
#include "examine/detector_library.h"
#include "examine/module_lines.h"
#include "model/container.h"
#include "model/examiner_start.h"
#include "model/native_path.h"
#include "model/outcome.h"
#include "model/spread.h"

namespace vorn::scan {

namespace fs = std::filesystem;

struct ExamineSettings {
    int32_t selection = -1;
    bool explain = false;  // keep every log line of each file
    // Read the evidence of the module's bits (the report shows it); the
    // name's finding is made either way.
    bool evidence = true;
    // What becomes of a file that is a container, within which limits, and
    // the folder (natively) where this examiner lays members out.
    ContainerMode containers = ContainerMode::kOff;
    ContainerLimits limits = {};
    NativePath scratch = {};
    // A zip of at least `spreadFrom` bytes is read by up to `spread` workers
    // at once (1: by the one that examined it).
    uint32_t spread = 1;
    uint64_t spreadFrom = kDefaultSpreadFrom;
};

// `outcome` with the finding of the file's name (bit 16) added when the name
// is one: the name needs no file, and what it shows holds whatever became of
// the examination of the file.
Outcome WithNameFinding(const std::u16string& modulePath, Outcome outcome);

class Examiner {
  public:
    Examiner() = default;
    ~Examiner();
    Examiner(const Examiner&) = delete;
    Examiner& operator=(const Examiner&) = delete;

    // Loads the module (shown as `shownModule` in messages), installs the tap
    // where the install's logging DLL is, and makes a detector.
    ExaminerStart Start(const fs::path& modulePath, const std::string& shownModule,
                        const ExamineSettings& settings);

    // `native` is the file as the system names it, `modulePath` as the module
    // is to be given it.
    // `followLink`: false for a name found below a folder, which is examined
    // only if it is no link.
    // With `ask`, a container to be read in parts is not opened: `ask` says
    // in how many (its count 0 otherwise). With a `part`, only that part of
    // the container's members is read, and the outcome holds nothing else.
    Outcome Examine(const NativePath& native, const std::u16string& modulePath,
                    bool followLink = true, const SpreadPart& part = {}, SpreadPart* ask = nullptr);

  private:
    // The module's checks of the file, without the name, held in `held`
    // (which the caller keeps, so that a container's members are read from
    // the file examined); with `magic`, the container test of its first
    // bytes too.
    Outcome ExamineFile(HeldFile& held, const NativePath& native, const std::u16string& modulePath,
                        ContainerMagic* magic = nullptr, bool followLink = true);
    // A container's members (examine_containers.cpp), read from its hold
    // `held`: `outcome` is the container's own, `depth` its depth (1 for a
    // file on disk).
    void ExamineContainer(const HeldFile& held, const std::string& leaf, ContainerMagic magic,
                          uint32_t depth, ContainerBudget& budget, Outcome& outcome,
                          const SpreadPart& part = {});
    // Whether the container held is to be read in parts, and in how many.
    uint32_t SpreadPartsOf(const HeldFile& held) const;
    Outcome ExaminePart(const NativePath& native, const std::u16string& modulePath,
                        const SpreadPart& part);
    void ExamineMember(const LaidOutMember& member, uint32_t depth, ContainerBudget& budget,
                       ContainerMember& into);
    IconState IconStateWithoutLines(std::string& message) const;
    // What the scanner can tell itself of the install's configuration.
    void LookAtInstall(ExaminerStart& start) const;

    DetectorLibrary m_host;
    IDetectFaker* m_detector = nullptr;
    ExamineSettings m_settings;
    bool m_tap = false;
    // A failure the module says once and that holds for every later file
    // (the icon module's list); none while check is 0.
    LineMeaning m_lasting;
    // Declared after the host: the icon module's reference goes first.
    IconEvidenceSource m_iconEvidence;
};

}  // namespace vorn::scan
