#include "icon_encoding.h"

#include <algorithm>

#include "png_encode.h"

namespace vorn::icon {

namespace {

// `width` is at most 8.
void PutLe(std::string& out, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

uint64_t RowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

void SetBit(std::string& bytes, size_t byteIndex, unsigned shift, uint32_t value) {
    bytes[byteIndex] = static_cast<char>(static_cast<uint8_t>(bytes[byteIndex]) | (value << shift));
}

// Directory fields of an image: 256 is stored as 0, and the colour count is
// that of a palette image.
void PutDirectoryFields(std::string& out, const IconImageBytes& image) {
    out += static_cast<char>(image.width >= 256 ? 0 : image.width);
    out += static_cast<char>(image.height >= 256 ? 0 : image.height);
    out += static_cast<char>(image.bitCount < 8 ? 1u << image.bitCount : 0u);
    out += '\0';
    PutLe(out, 1, 2);  // planes
    PutLe(out, image.bitCount, 2);
    PutLe(out, image.bytes.size(), 4);
}

void AppendPng(void* context, const void* data, int length) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(length));
}

}  // namespace

std::optional<IconImageBytes> EncodeBitmapIconImage(const Image& image, uint16_t bitCount) {
    const uint64_t width = image.width;
    const uint64_t height = image.height;
    auto pixel = [&](uint64_t x, uint64_t y, size_t channel) {
        return image.rgba[static_cast<size_t>((y * width + x) * 4 + channel)];
    };
    auto opaque = [&](uint64_t x, uint64_t y) { return pixel(x, y, 3) >= 128; };

    std::vector<uint32_t> palette;
    if (bitCount <= 8) {
        for (uint64_t y = 0; y < height; ++y) {
            for (uint64_t x = 0; x < width; ++x) {
                if (!opaque(x, y)) {
                    continue;
                }
                const uint32_t bgr = uint32_t{pixel(x, y, 2)} | uint32_t{pixel(x, y, 1)} << 8 |
                                     uint32_t{pixel(x, y, 0)} << 16;
                if (std::find(palette.begin(), palette.end(), bgr) == palette.end()) {
                    palette.push_back(bgr);
                }
            }
        }
        if (palette.size() > (size_t{1} << bitCount)) {
            return std::nullopt;
        }
        palette.resize(size_t{1} << bitCount, 0);
    } else if (bitCount != 24 && bitCount != 32) {
        return std::nullopt;
    }

    const uint64_t colorStride = RowBytes(width, bitCount);
    const uint64_t maskStride = RowBytes(width, 1);
    std::string colors(static_cast<size_t>(colorStride * height), '\0');
    std::string mask(static_cast<size_t>(maskStride * height), '\0');
    for (uint64_t y = 0; y < height; ++y) {
        const uint64_t row = height - 1 - y;  // bottom row first
        for (uint64_t x = 0; x < width; ++x) {
            const bool shows = bitCount == 32 ? pixel(x, y, 3) != 0 : opaque(x, y);
            if (!shows) {
                SetBit(mask, static_cast<size_t>(row * maskStride + x / 8),
                       static_cast<unsigned>(7 - x % 8), 1);
            }
            if (bitCount >= 24) {
                const size_t at = static_cast<size_t>(row * colorStride + x * (bitCount / 8));
                if (bitCount == 32 || shows) {
                    colors[at] = static_cast<char>(pixel(x, y, 2));
                    colors[at + 1] = static_cast<char>(pixel(x, y, 1));
                    colors[at + 2] = static_cast<char>(pixel(x, y, 0));
                }
                if (bitCount == 32) {
                    colors[at + 3] = static_cast<char>(pixel(x, y, 3));
                }
            } else if (shows) {
                const uint32_t bgr = uint32_t{pixel(x, y, 2)} | uint32_t{pixel(x, y, 1)} << 8 |
                                     uint32_t{pixel(x, y, 0)} << 16;
                const uint32_t index = static_cast<uint32_t>(
                    std::find(palette.begin(), palette.end(), bgr) - palette.begin());
                const uint64_t bit = x * bitCount;
                SetBit(colors, static_cast<size_t>(row * colorStride + bit / 8),
                       static_cast<unsigned>(8 - bitCount - bit % 8), index);
            }
        }
    }

    IconImageBytes out;
    out.width = image.width;
    out.height = image.height;
    out.bitCount = bitCount;
    std::string& bytes = out.bytes;
    PutLe(bytes, 40, 4);
    PutLe(bytes, width, 4);
    PutLe(bytes, height * 2, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, bitCount, 2);
    PutLe(bytes, 0, 4);  // no compression
    PutLe(bytes, colors.size() + mask.size(), 4);
    // Resolution, colours used (0: all), colours important.
    for (int field = 0; field < 4; ++field) {
        PutLe(bytes, 0, 4);
    }
    for (uint32_t bgr : palette) {
        PutLe(bytes, bgr, 4);
    }
    bytes += colors;
    bytes += mask;
    return out;
}

IconImageBytes EncodePngIconImage(const Image& image) {
    IconImageBytes out;
    out.width = image.width;
    out.height = image.height;
    out.bitCount = 32;
    VornPngEncodeRgba(&AppendPng, &out.bytes, static_cast<int>(image.width),
                      static_cast<int>(image.height), image.rgba.data());
    return out;
}

std::string BuildIcoFile(const std::vector<IconImageBytes>& images) {
    std::string out;
    PutLe(out, 0, 2);
    PutLe(out, 1, 2);
    PutLe(out, images.size(), 2);
    uint64_t offset = 6 + 16 * images.size();
    for (const IconImageBytes& image : images) {
        PutDirectoryFields(out, image);
        PutLe(out, offset, 4);
        offset += image.bytes.size();
    }
    for (const IconImageBytes& image : images) {
        out += image.bytes;
    }
    return out;
}

std::string BuildGroupIconData(const std::vector<IconImageBytes>& images, uint16_t firstId) {
    std::string out;
    PutLe(out, 0, 2);
    PutLe(out, 1, 2);
    PutLe(out, images.size(), 2);
    for (size_t i = 0; i < images.size(); ++i) {
        PutDirectoryFields(out, images[i]);
        PutLe(out, firstId + i, 2);
    }
    return out;
}

}  // namespace vorn::icon
