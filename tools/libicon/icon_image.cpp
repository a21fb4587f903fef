#include "icon_image.h"

#include <climits>
#include <cstring>
#include <memory>

#include "png_decode.h"

namespace vorn::icon {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// BITMAPINFOHEADER fields.
constexpr uint64_t kInfoHeaderSize = 40;
constexpr uint64_t kWidthOffset = 4;
constexpr uint64_t kHeightOffset = 8;
constexpr uint64_t kBitCountOffset = 14;
constexpr uint64_t kCompressionOffset = 16;
constexpr uint64_t kColorsUsedOffset = 32;
constexpr uint32_t kUncompressed = 0;  // BI_RGB

bool IsPng(const ByteView& bytes) {
    const std::optional<ByteView> head = bytes.Sub(0, sizeof kPngSignature);
    return head && std::memcmp(head->Data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool WithinCap(int width, int height) {
    return width > 0 && height > 0 && static_cast<uint32_t>(width) <= kMaxIconSide &&
           static_cast<uint32_t>(height) <= kMaxIconSide;
}

std::optional<ImageSize> PeekPng(const ByteView& bytes) {
    if (bytes.Size() > static_cast<uint64_t>(INT_MAX)) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    if (VornPngInfo(bytes.Data(), static_cast<int>(bytes.Size()), &width, &height) == 0 ||
        !WithinCap(width, height)) {
        return std::nullopt;
    }
    return ImageSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

std::optional<Image> DecodePng(const ByteView& bytes) {
    if (!PeekPng(bytes)) {
        return std::nullopt;
    }
    const int length = static_cast<int>(bytes.Size());
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> pixels(
        VornPngDecodeRgba(bytes.Data(), length, &width, &height), &VornPngFree);
    if (!pixels || !WithinCap(width, height)) {
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    const size_t size = size_t{image.width} * image.height * 4;
    image.rgba.assign(pixels.get(), pixels.get() + size);
    return image;
}

// Bytes of one row of `width` pixels of `bits` each, padded to 4 bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// What a bitmap's header says, when it is one this decoder takes.
struct BitmapHeader {
    uint64_t headerSize;
    uint64_t width;
    uint64_t height;  // of the colour rows, half the stored height
    uint16_t bitCount;
    uint32_t colorsUsed;
};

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

std::optional<Image> DecodeBitmap(const ByteView& bytes) {
    const std::optional<BitmapHeader> header = ReadBitmapHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    const uint64_t width = header->width;
    const uint64_t height = header->height;
    const uint16_t bitCount = header->bitCount;

    uint64_t paletteEntries = 0;
    if (bitCount <= 8) {
        const uint64_t full = uint64_t{1} << bitCount;
        paletteEntries = header->colorsUsed != 0 ? header->colorsUsed : full;
        if (paletteEntries > full) {
            return std::nullopt;
        }
    }
    const uint64_t paletteOffset = header->headerSize;
    const std::optional<ByteView> palette = bytes.Sub(paletteOffset, paletteEntries * 4);
    const uint64_t colorStride = RowBytes(width, bitCount);
    const uint64_t maskStride = RowBytes(width, 1);
    const uint64_t colorOffset = paletteOffset + paletteEntries * 4;
    const std::optional<ByteView> colors = bytes.Sub(colorOffset, colorStride * height);
    const std::optional<ByteView> mask =
        bytes.Sub(colorOffset + colorStride * height, maskStride * height);
    if (!palette || !colors || !mask) {
        return std::nullopt;
    }

    Image image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.rgba.assign(static_cast<size_t>(width * height * 4), 0);
    bool anyAlpha = false;
    for (uint64_t y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom row first.
        const uint64_t row = (height - 1 - y) * colorStride;
        for (uint64_t x = 0; x < width; ++x) {
            uint8_t red = 0;
            uint8_t green = 0;
            uint8_t blue = 0;
            uint8_t alpha = 0xFF;
            if (bitCount >= 24) {
                const uint64_t at = row + x * (bitCount / 8);
                blue = colors->ReadU8(at).value_or(0);
                green = colors->ReadU8(at + 1).value_or(0);
                red = colors->ReadU8(at + 2).value_or(0);
                if (bitCount == 32) {
                    alpha = colors->ReadU8(at + 3).value_or(0);
                    anyAlpha = anyAlpha || alpha != 0;
                }
            } else {
                // Pixels fill each byte from its high bits down.
                const uint64_t bitIndex = x * bitCount;
                const uint8_t byte = colors->ReadU8(row + bitIndex / 8).value_or(0);
                const unsigned shift = static_cast<unsigned>(8 - bitCount - bitIndex % 8);
                const uint64_t index = (byte >> shift) & ((1u << bitCount) - 1);
                // An index past the palette shows black.
                if (index < paletteEntries) {
                    blue = palette->ReadU8(index * 4).value_or(0);
                    green = palette->ReadU8(index * 4 + 1).value_or(0);
                    red = palette->ReadU8(index * 4 + 2).value_or(0);
                }
            }
            const size_t out = static_cast<size_t>((y * width + x) * 4);
            image.rgba[out] = red;
            image.rgba[out + 1] = green;
            image.rgba[out + 2] = blue;
            image.rgba[out + 3] = alpha;
        }
    }

    // Without an alpha channel (or with one that is all zero, as images made
    // for older systems have) the mask says which pixels show.
    if (!anyAlpha) {
        for (uint64_t y = 0; y < height; ++y) {
            const uint64_t row = (height - 1 - y) * maskStride;
            for (uint64_t x = 0; x < width; ++x) {
                const uint8_t byte = mask->ReadU8(row + x / 8).value_or(0);
                const bool transparent = ((byte >> (7 - x % 8)) & 1) != 0;
                image.rgba[static_cast<size_t>((y * width + x) * 4 + 3)] = transparent ? 0 : 0xFF;
            }
        }
    }
    return image;
}

}  // namespace

std::optional<Image> DecodeIconImage(const ByteView& bytes) {
    if (IsPng(bytes)) {
        return DecodePng(bytes);
    }
    return DecodeBitmap(bytes);
}

std::optional<ImageSize> PeekIconImage(const ByteView& bytes) {
    if (IsPng(bytes)) {
        return PeekPng(bytes);
    }
    const std::optional<BitmapHeader> header = ReadBitmapHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    return ImageSize{static_cast<uint32_t>(header->width), static_cast<uint32_t>(header->height)};
}

}  // namespace vorn::icon
