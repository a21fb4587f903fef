// What the scanner says of the members of a container (an archive, a disk
// image, a compressed stream): each member's outcome, as for a file, and
// how many of them were examined. A member that is a container holds its
// own report, so that the records follow the nesting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/outcome.h"

namespace vorn::scan {

struct ContainerMember {
    // Its path inside the container, as the container names it (bytes,
    // usually UTF-8); for a `rest` record the next member's name, or empty.
    std::string name;
    // True when the record stands for this member and all after it (the
    // container is damaged past here, or a limit of the whole container was
    // reached).
    bool rest = false;
    // For reason kLimit: which limit ("depth", "members", "member-size",
    // "total-size", "ratio", "time", "memory").
    std::string limit;
    Outcome outcome;
    // Its place among the container's files (the regular files, in the
    // container's order): what orders the records of a container read in
    // parts.
    uint64_t place = 0;
};

struct ContainerReport {
    std::string format;  // "zip", "7z", "tar+gzip", "gzip", ...
    // Its members at every depth, as their records count in a summary.
    uint64_t examined = 0;
    uint64_t flagged = 0;
    uint64_t notExamined = 0;
    std::vector<ContainerMember> members;

    // Counts `outcome` (a member's, with its own members) into the totals.
    void Count(const Outcome& outcome);
};

// The limits that bound the opening of one container (with every container
// nested in it). Defaults: tools/vorn-detect/README.md.
struct ContainerLimits {
    uint32_t depth = 8;                   // containers inside containers
    uint64_t members = 10000;             // records of one container, at every depth
    uint64_t memberBytes = 512ull << 20;  // unpacked bytes of one member
    uint64_t totalBytes = 2048ull << 20;  // unpacked bytes of all members
    uint32_t ratio = 250;                 // unpacked bytes to packed, past 1 MiB
    uint32_t seconds = 100;               // for one container, nested ones included
    // The worker's address space while it reads a container (0: no bound;
    // never below what a member of memberBytes needs: address_space_bound.h).
    uint64_t addressSpace = 2048ull << 20;
};

// What becomes of a file that is a container.
enum class ContainerMode : uint8_t {
    kOff,   // --no-containers: it is a file like any other
    kShut,  // recognised but not opened: its record says so (reason unsupported)
    kOpen,  // its members are examined
};

}  // namespace vorn::scan
