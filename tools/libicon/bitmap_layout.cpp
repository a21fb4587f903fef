#include "bitmap_layout.h"

#include "icon_image.h"

namespace vorn::icon {

namespace {

// BITMAPINFOHEADER fields.
constexpr uint64_t kInfoHeaderSize = 40;
constexpr uint64_t kWidthOffset = 4;
constexpr uint64_t kHeightOffset = 8;
constexpr uint64_t kBitCountOffset = 14;
constexpr uint64_t kCompressionOffset = 16;
constexpr uint64_t kColorsUsedOffset = 32;
constexpr uint32_t kUncompressed = 0;  // BI_RGB

// Bytes of one row of `width` pixels of `bits` each, padded to 4 bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

}  // namespace

std::optional<BitmapHeader> ReadBitmapHeader(const ByteView& bytes) {
    const std::optional<uint32_t> headerSize = bytes.ReadU32(0);
    const std::optional<int32_t> widthField = bytes.ReadI32(kWidthOffset);
    const std::optional<int32_t> heightField = bytes.ReadI32(kHeightOffset);
    const std::optional<uint16_t> bits = bytes.ReadU16(kBitCountOffset);
    const std::optional<uint32_t> compression = bytes.ReadU32(kCompressionOffset);
    const std::optional<uint32_t> colorsUsed = bytes.ReadU32(kColorsUsedOffset);
    if (!headerSize || !widthField || !heightField || !bits || !compression || !colorsUsed ||
        *headerSize < kInfoHeaderSize || *compression != kUncompressed) {
        return std::nullopt;
    }
    // The height counts the colour rows and the mask rows; rows run upwards.
    if (*widthField <= 0 || *heightField <= 0) {
        return std::nullopt;
    }
    const uint64_t width = static_cast<uint64_t>(*widthField);
    const uint64_t height = static_cast<uint64_t>(*heightField) / 2;
    if (height == 0 || width > kMaxIconSide || height > kMaxIconSide) {
        return std::nullopt;
    }
    const uint16_t bitCount = *bits;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        return std::nullopt;
    }
    return BitmapHeader{*headerSize, width, height, bitCount, *colorsUsed};
}

std::optional<BitmapLayout> ReadBitmapLayout(const ByteView& bytes) {
    const std::optional<BitmapHeader> header = ReadBitmapHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    uint64_t paletteEntries = 0;
    if (header->bitCount <= 8) {
        const uint64_t full = uint64_t{1} << header->bitCount;
        paletteEntries = header->colorsUsed != 0 ? header->colorsUsed : full;
        if (paletteEntries > full) {
            return std::nullopt;
        }
    }
    const uint64_t paletteOffset = header->headerSize;
    const uint64_t colorStride = RowBytes(header->width, header->bitCount);
    const uint64_t maskStride = RowBytes(header->width, 1);
    const uint64_t colorOffset = paletteOffset + paletteEntries * 4;
    const std::optional<ByteView> palette = bytes.Sub(paletteOffset, paletteEntries * 4);
    const std::optional<ByteView> colors = bytes.Sub(colorOffset, colorStride * header->height);
    const std::optional<ByteView> mask =
        bytes.Sub(colorOffset + colorStride * header->height, maskStride * header->height);
    if (!palette || !colors || !mask) {
        return std::nullopt;
    }
    return BitmapLayout{*header, paletteEntries, colorStride, maskStride, *palette, *colors, *mask};
}

}  // namespace vorn::icon
