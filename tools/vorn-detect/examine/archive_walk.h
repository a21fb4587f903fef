// The members of one container, read with libarchive (natively only) and
// laid out one at a time in a private folder, each examined by a callback
// and removed before the next is read. Every limit of ContainerLimits is
// kept here; what is not examined gets its record and reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "examine/container_magic.h"
#include "examine/held_file.h"
#include "model/container.h"
#include "model/native_path.h"

namespace vorn::scan {

// What the containers nested in one another share: the members read, the
// bytes unpacked, the time.
struct ContainerBudget {
    uint64_t members = 0;
    uint64_t bytes = 0;
    // What the records take (names, messages): one answer of a worker must
    // carry them all.
    uint64_t recordBytes = 0;
    std::chrono::steady_clock::time_point deadline;
};

// A member to examine: its name in the container, and where its bytes were
// laid out (empty when they were not: the name alone is to be checked, for
// an encrypted member or one beyond a limit, at the path it would have had).
struct LaidOutMember {
    const std::string& name;
    NativePath path;
    bool written = false;
};

// Fills `into.outcome` (and `into.limit`, for a member beyond a limit of its
// own, such as a container nested too deep).
using ExamineMemberFn = std::function<void(const LaidOutMember& member, ContainerMember& into)>;

// What one worker's answer may carry of records.
constexpr uint64_t kMaxRecordBytes = 32u << 20;

// Reads the container held as `file` (shown in messages as its own name
// `leaf`), laying its members out in a new folder `scratch`/`folderLeaf`: the
// bytes of the file the module examined, through its hold. False when
// it is no container libarchive reads and `magic` was weak (it was no
// container after all); otherwise true with `report` filled. With a `part`,
// only that part's members are read (and the others passed over), within
// its share of the total size.
bool WalkContainer(const HeldFile& file, const std::string& leaf, ContainerMagic magic,
                   const NativePath& scratch, const std::string& folderLeaf,
                   const ContainerLimits& limits, ContainerBudget& budget,
                   const ExamineMemberFn& examine, ContainerReport& report,
                   const SpreadPart& part = {});

}  // namespace vorn::scan
