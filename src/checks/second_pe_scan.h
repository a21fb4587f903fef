// The search for a second PE image inside a region of the examined file, over
// a 64-bit length so that no sum of offsets can wrap.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_pair_search.h"
#include "checks/byte_view.h"

namespace vorn::checks {

// The offset of the first "MZ" in `region` that starts more than 64 bytes
// before its end and whose e_lfanew (the signed 32-bit value 60 bytes on) is
// between 0 and the region's length and leads to "PE\0\0" starting more than
// 10 bytes before the end. Writes no line. The policy changes only how the
// candidates are found, never which.
std::optional<uint64_t> FindSecondPeHeader(
    const ByteView& region, const PairSearchPolicy& policy = PairSearchPolicy::Adaptive());

// FindSecondPeHeader with the scan's lines; an empty region is refused with a
// level-5 line.
bool ScanRegionForSecondPeHeader(const ByteView& region);

}  // namespace vorn::checks
