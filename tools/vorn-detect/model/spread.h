// A large zip read by several workers at once: each reads the members whose
// place among the container's files is its part of them (every count-th,
// from its index), and the scanner puts the parts' records together in the
// members' order. The worker that examined the file asks for the spread,
// with the state of the file it held, which every part's worker must find
// again.
#pragma once

#include <cstdint>

namespace vorn::scan {

// A zip of this many bytes or more is read in parts (--container-spread).
constexpr uint64_t kDefaultSpreadFrom = 64ull << 20;

// What is compared of a file: before and after an examination, and between
// the workers that read parts of one container.
struct FileState {
    uint64_t volume = 0;
    uint64_t index = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // in the system's units
    int64_t changed = 0;   // status change (0 where there is none)
    uint64_t links = 1;    // names the file has; 0 once deleted (not compared)
    bool operator==(const FileState& other) const {
        return volume == other.volume && index == other.index && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

// One part of a spread container (count 0: a file examined whole), or, from
// the worker that examined it, the ask to spread it over `count` parts.
struct SpreadPart {
    uint32_t index = 0;
    uint32_t count = 0;
    FileState state;  // of the container, as the asking worker held it
    bool IsPart() const { return count > 0; }
    // Whether the member at `place` (among the container's files) is this
    // part's.
    bool Holds(uint64_t place) const { return count == 0 || place % count == index; }
};

}  // namespace vorn::scan
