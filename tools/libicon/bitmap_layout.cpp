#include "bitmap_layout.h"

#include "icon_image.h"

namespace vorn::icon {

namespace {

// BITMAPINFOHEADER fields, and the masks of the larger versions.
constexpr uint64_t kInfoHeaderSize = 40;
constexpr uint64_t kV4HeaderSize = 108;
constexpr uint64_t kV5HeaderSize = 124;
constexpr uint64_t kWidthOffset = 4;
constexpr uint64_t kHeightOffset = 8;
constexpr uint64_t kBitCountOffset = 14;
constexpr uint64_t kCompressionOffset = 16;
constexpr uint64_t kColorsUsedOffset = 32;
constexpr uint64_t kMasksOffset = 40;  // red, green, blue (and alpha in V4 and V5)
constexpr uint64_t kMasksAfterHeaderBytes = 12;
constexpr uint32_t kUncompressed = 0;  // BI_RGB
constexpr uint32_t kBitFields = 3;     // BI_BITFIELDS

// BITMAPCOREHEADER: size, then 16-bit width, height, planes and bit count.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint64_t kCoreWidthOffset = 4;
constexpr uint64_t kCoreHeightOffset = 6;
constexpr uint64_t kCoreBitCountOffset = 10;

// 16 bits without masks: 5 bits each of red, green and blue, the top bit
// unused.
constexpr ChannelMasks kFiveFiveFive{0x7C00, 0x03E0, 0x001F, 0};

// Bytes of one row of `width` pixels of `bits` each, padded to 4 bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// One run of set bits.
bool IsRun(uint32_t mask) {
    return mask != 0 && ((mask + (mask & (~mask + 1))) & mask) == 0;
}

// The masks a bitmap may have: red, green and blue one run each, alpha none
// or one, no two overlapping, all inside the pixel.
bool AreChannelMasks(const ChannelMasks& m, uint16_t bitCount) {
    const uint64_t pixel = (uint64_t{1} << bitCount) - 1;
    const uint32_t colours[] = {m.red, m.green, m.blue};
    for (uint32_t colour : colours) {
        if (!IsRun(colour)) {
            return false;
        }
    }
    return (m.alpha == 0 || IsRun(m.alpha)) && (m.red & m.green) == 0 && (m.red & m.blue) == 0 &&
           (m.green & m.blue) == 0 && ((m.red | m.green | m.blue) & m.alpha) == 0 &&
           ((uint64_t{m.red} | m.green | m.blue | m.alpha) & ~pixel) == 0;
}

// The sides from the stored width and height (colour rows and mask rows,
// upwards); the colour rows' height is half the stored one.
std::optional<BitmapHeader> Sized(int64_t width, int64_t storedHeight, uint16_t bitCount) {
    if (width <= 0 || storedHeight <= 0) {
        return std::nullopt;
    }
    BitmapHeader header{};
    header.width = static_cast<uint64_t>(width);
    header.height = static_cast<uint64_t>(storedHeight) / 2;
    header.bitCount = bitCount;
    if (header.height == 0 || header.width > kMaxIconSide || header.height > kMaxIconSide) {
        return std::nullopt;
    }
    return header;
}

std::optional<BitmapHeader> ReadCoreHeader(const ByteView& bytes) {
    const std::optional<uint16_t> width = bytes.ReadU16(kCoreWidthOffset);
    const std::optional<uint16_t> height = bytes.ReadU16(kCoreHeightOffset);
    const std::optional<uint16_t> bits = bytes.ReadU16(kCoreBitCountOffset);
    if (!width || !height || !bits || (*bits != 1 && *bits != 4 && *bits != 8 && *bits != 24)) {
        return std::nullopt;
    }
    std::optional<BitmapHeader> header = Sized(*width, *height, *bits);
    if (header) {
        header->headerSize = kCoreHeaderSize;
        header->colorsUsed = 0;
        header->core = true;
    }
    return header;
}

// The masks of a BI_BITFIELDS bitmap: after a 40-byte header, or in a V4 or
// V5 header with the alpha mask. Other header sizes are not documented to
// hold them.
std::optional<ChannelMasks> ReadChannelMasks(const ByteView& bytes, uint64_t headerSize,
                                             uint16_t bitCount) {
    if (headerSize != kInfoHeaderSize && headerSize != kV4HeaderSize &&
        headerSize != kV5HeaderSize) {
        return std::nullopt;
    }
    const std::optional<uint32_t> red = bytes.ReadU32(kMasksOffset);
    const std::optional<uint32_t> green = bytes.ReadU32(kMasksOffset + 4);
    const std::optional<uint32_t> blue = bytes.ReadU32(kMasksOffset + 8);
    const std::optional<uint32_t> alpha = headerSize == kInfoHeaderSize
                                              ? std::optional<uint32_t>(0)
                                              : bytes.ReadU32(kMasksOffset + 12);
    if (!red || !green || !blue || !alpha) {
        return std::nullopt;
    }
    const ChannelMasks masks{*red, *green, *blue, *alpha};
    if (!AreChannelMasks(masks, bitCount)) {
        return std::nullopt;
    }
    return masks;
}

}  // namespace

std::optional<BitmapHeader> ReadBitmapHeader(const ByteView& bytes) {
    const std::optional<uint32_t> headerSize = bytes.ReadU32(0);
    if (headerSize == kCoreHeaderSize) {
        return ReadCoreHeader(bytes);
    }
    const std::optional<int32_t> widthField = bytes.ReadI32(kWidthOffset);
    const std::optional<int32_t> heightField = bytes.ReadI32(kHeightOffset);
    const std::optional<uint16_t> bits = bytes.ReadU16(kBitCountOffset);
    const std::optional<uint32_t> compression = bytes.ReadU32(kCompressionOffset);
    const std::optional<uint32_t> colorsUsed = bytes.ReadU32(kColorsUsedOffset);
    if (!headerSize || !widthField || !heightField || !bits || !compression || !colorsUsed ||
        *headerSize < kInfoHeaderSize) {
        return std::nullopt;
    }
    // Rows run upwards (a negative height, top row first, is not taken).
    std::optional<BitmapHeader> header = Sized(*widthField, *heightField, *bits);
    if (!header) {
        return std::nullopt;
    }
    header->headerSize = *headerSize;
    header->colorsUsed = *colorsUsed;
    const uint16_t bitCount = *bits;
    if (*compression == kUncompressed) {
        if (bitCount == 16) {
            header->masks = kFiveFiveFive;
        } else if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 &&
                   bitCount != 32) {
            return std::nullopt;
        }
        return header;
    }
    if (*compression != kBitFields || (bitCount != 16 && bitCount != 32)) {
        return std::nullopt;
    }
    header->masks = ReadChannelMasks(bytes, *headerSize, bitCount);
    header->masksAfterHeader = *headerSize == kInfoHeaderSize;
    // Whether a colour table would follow the masks is not said: not taken.
    if (!header->masks || (header->masksAfterHeader && *colorsUsed != 0)) {
        return std::nullopt;
    }
    return header;
}

std::optional<BitmapLayout> ReadBitmapLayout(const ByteView& bytes) {
    const std::optional<BitmapHeader> header = ReadBitmapHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    // Above 8 bits a pixel, a colour table of colorsUsed entries may still
    // come before the pixels (for palette devices); it is passed over.
    uint64_t paletteEntries = header->colorsUsed;
    if (header->bitCount <= 8) {
        const uint64_t full = uint64_t{1} << header->bitCount;
        paletteEntries = header->colorsUsed != 0 ? header->colorsUsed : full;
        if (paletteEntries > full) {
            return std::nullopt;
        }
    }
    const uint64_t entryBytes = header->core ? 3 : 4;
    const uint64_t paletteOffset =
        header->headerSize + (header->masksAfterHeader ? kMasksAfterHeaderBytes : 0);
    const uint64_t colorStride = RowBytes(header->width, header->bitCount);
    const uint64_t maskStride = RowBytes(header->width, 1);
    const uint64_t colorOffset = paletteOffset + paletteEntries * entryBytes;
    const std::optional<ByteView> palette = bytes.Sub(paletteOffset, paletteEntries * entryBytes);
    const std::optional<ByteView> colors = bytes.Sub(colorOffset, colorStride * header->height);
    const std::optional<ByteView> mask =
        bytes.Sub(colorOffset + colorStride * header->height, maskStride * header->height);
    if (!palette || !colors || !mask) {
        return std::nullopt;
    }
    return BitmapLayout{*header,    paletteEntries, entryBytes, colorStride,
                        maskStride, *palette,       *colors,    *mask};
}

}  // namespace vorn::icon
