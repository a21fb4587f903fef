// Where the parts of a bitmap icon image lie: a BITMAPINFOHEADER, the
// palette for 8 bits a pixel or fewer, the colour rows and the 1-bit AND
// mask, rows stored bottom first, each padded to 4 bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_view.h"

namespace vorn::icon {

// What a bitmap's header says, when it is one the decoder takes: no
// compression, 1, 4, 8, 24 or 32 bits a pixel, sides of 1 to kMaxIconSide.
struct BitmapHeader {
    uint64_t headerSize;
    uint64_t width;
    uint64_t height;  // of the colour rows, half the stored height
    uint16_t bitCount;
    uint32_t colorsUsed;
};
std::optional<BitmapHeader> ReadBitmapHeader(const vorn::checks::ByteView& bytes);

struct BitmapLayout {
    BitmapHeader header;
    uint64_t paletteEntries;  // 4 bytes each: blue, green, red, reserved
    uint64_t colorStride;     // bytes of a colour row
    uint64_t maskStride;      // bytes of a mask row
    vorn::checks::ByteView palette;
    vorn::checks::ByteView colors;  // header.height rows
    vorn::checks::ByteView mask;    // header.height rows
};
// Nothing when the header is not one the decoder takes, the palette is
// longer than the depth names, or a part does not lie inside `bytes`.
std::optional<BitmapLayout> ReadBitmapLayout(const vorn::checks::ByteView& bytes);

}  // namespace vorn::icon
