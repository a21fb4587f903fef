// Where the bound-executable check looks for a second image: everything
// after the first image's section table, by the check's own rule.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_view.h"

namespace vorn::checks {

struct BindRegion {
    uint64_t start = 0;  // its file offset
    ByteView bytes;
};

// The part of the file after the first image's headers and section table, up
// to the end of the file. Empty (at the file's start) when the file ends
// there or sooner; nothing when the file is too short to say where the table
// ends.
std::optional<BindRegion> RegionAfterSectionTable(const ByteView& file);

}  // namespace vorn::checks
