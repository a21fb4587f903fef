// Where the parts of a bitmap icon image lie: a bitmap header (a
// BITMAPINFOHEADER, its larger versions BITMAPV4HEADER and BITMAPV5HEADER, or
// the older BITMAPCOREHEADER), the palette for 8 bits a pixel or fewer, the
// colour rows and the 1-bit AND mask, rows stored bottom first, each padded
// to 4 bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_view.h"

namespace vorn::icon {

// Which bits of a 16- or 32-bit pixel hold each channel: each of red, green
// and blue one run of set bits, none overlapping another; alpha 0 when the
// pixel has none.
struct ChannelMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;
};

// What a bitmap's header says, when it is one the decoder takes: 1, 4, 8,
// 24 or 32 bits a pixel without compression, 16 bits a pixel (5 bits a
// channel), or 16 or 32 bits with the channels' bits given by masks
// (BI_BITFIELDS); sides of 1 to kMaxIconSide.
struct BitmapHeader {
    uint64_t headerSize;
    uint64_t width;
    uint64_t height;  // of the colour rows, half the stored height
    uint16_t bitCount;
    uint32_t colorsUsed;
    // BITMAPCOREHEADER: palette entries of 3 bytes, not 4.
    bool core = false;
    // Masks stored after the 40-byte header (BI_BITFIELDS); the larger
    // headers hold them inside.
    bool masksAfterHeader = false;
    // 16 bits, and 32 bits with BI_BITFIELDS: the pixels' channels. A 32-bit
    // bitmap without them has blue, green, red and alpha bytes.
    std::optional<ChannelMasks> masks;
};
std::optional<BitmapHeader> ReadBitmapHeader(const vorn::checks::ByteView& bytes);

struct BitmapLayout {
    BitmapHeader header;
    uint64_t paletteEntries;     // for 8 bits or fewer
    uint64_t paletteEntryBytes;  // blue, green, red (and a reserved byte but in a core header)
    uint64_t colorStride;        // bytes of a colour row
    uint64_t maskStride;         // bytes of a mask row
    vorn::checks::ByteView palette;
    vorn::checks::ByteView colors;  // header.height rows
    vorn::checks::ByteView mask;    // header.height rows
};
// Nothing when the header is not one the decoder takes, the palette is
// longer than the depth names, or a part does not lie inside `bytes`.
std::optional<BitmapLayout> ReadBitmapLayout(const vorn::checks::ByteView& bytes);

}  // namespace vorn::icon
