// The icon module's answer as it was before fingerprint scheme 2, kept only
// as the reference the icon benchmarks set today's cost against (the module
// does not use it): the largest image (by area, then depth) of the main
// icon's first language entry, found by its RT_ICON id in that id's first
// language, and a 64-bit DCT hash of its grey laid over white, 32 x 32
// cells, bits by the median of the 63 coefficients other than F(0, 0);
// listed when within 10 bits. It keeps its own image decoder and DCT as the
// previous module had them, so that its cost does not move when the code it
// shared with the module gets faster.
#pragma once

#include <cstdint>
#include <vector>

#include "checks/byte_view.h"
#include "icon_image.h"

namespace vorn::bench {

uint64_t PreviousFingerprint(const icon::Image& image);

bool PreviousShowsListedIcon(const std::vector<uint64_t>& list, const checks::ByteView& file);

}  // namespace vorn::bench
