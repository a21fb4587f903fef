// The directories that list an icon's images: the RT_GROUP_ICON resource of
// an executable and the header of an .ico file. Both list, per image, its
// size and colour depth; the group names each image by its RT_ICON id, the
// file by where its bytes lie.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "checks/byte_view.h"

namespace vorn::icon {

using ByteView = vorn::checks::ByteView;

struct IconDirectoryEntry {
    uint32_t width = 0;   // 1 to 256 (the stored 0 means 256)
    uint32_t height = 0;  // likewise
    uint16_t bitCount = 0;
    uint16_t resourceId = 0;  // a group's entry: the RT_ICON id of the image
    uint32_t imageSize = 0;   // a file's entry: the image's bytes and where they start
    uint32_t imageOffset = 0;
};

// The entries of a group icon resource (GRPICONDIR: reserved 0, type 1,
// count, then 14 bytes an entry). Nothing when the header is wrong, the
// count is zero or not all entries fit.
std::optional<std::vector<IconDirectoryEntry>> ReadGroupIcon(const ByteView& data);

// The entries of an .ico file (ICONDIR as above, then 16 bytes an entry).
// Nothing on the same conditions.
std::optional<std::vector<IconDirectoryEntry>> ReadIcoDirectory(const ByteView& file);

}  // namespace vorn::icon
