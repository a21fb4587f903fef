#include "icon_image.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "avx2_rows.h"
#include "bitmap_layout.h"
#include "pixel_paths.h"
#include "png_decode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::icon {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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

// Copies the `length` bytes at `offset` of `bytes` into `out`; false when
// they do not all lie inside.
bool CopyOut(const ByteView& bytes, uint64_t offset, uint64_t length, uint8_t* out) {
    const std::optional<ByteView> part = bytes.Sub(offset, length);
    if (!part) {
        return false;
    }
    if (!part->Empty()) {
        std::memcpy(out, part->Data(), static_cast<size_t>(part->Size()));
    }
    return true;
}

// The `length` bytes at `offset` of `bytes`, read where they lie; null when
// they do not all lie inside.
const uint8_t* BytesAt(const ByteView& bytes, uint64_t offset, uint64_t length) {
    const std::optional<ByteView> part = bytes.Sub(offset, length);
    return part && !part->Empty() ? part->Data() : nullptr;
}

// Palette colours as pixels, by whether the mask hides them: red, green,
// blue and alpha (0 when hidden).
using PaletteColours = uint8_t[2][256][4];

// The mask's bits of a row, a pixel each from the high bit of the first
// byte: `visit(x, hidden)` for each pixel from `from` (a multiple of 8).
template <typename Visit>
void ForEachMaskBit(const uint8_t* mask, uint32_t from, uint32_t width, Visit visit) {
    uint32_t x = from;
    // Whole bytes first, eight pixels of known places each.
    for (; x + 8 <= width; x += 8) {
        const uint32_t bits = mask[x / 8];
        if (bits == 0) {
            // All eight shown, as inside a drawing: the same for each.
            for (uint32_t i = 0; i < 8; ++i) {
                visit(x + i, 0u);
            }
            continue;
        }
        for (uint32_t i = 0; i < 8; ++i) {
            visit(x + i, (bits >> (7 - i)) & 1);
        }
    }
    for (uint32_t bits = x < width ? mask[x / 8] : 0; x < width; ++x, bits <<= 1) {
        visit(x, (bits >> 7) & 1);
    }
}

// One row of a palette image of kBits (1, 4 or 8) a pixel, the first pixel
// of each byte in its high bits, with its mask.
template <uint32_t kBits>
void PaletteRow(const uint8_t* bits, uint32_t from, uint32_t width, const PaletteColours& palette,
                const uint8_t* mask, uint8_t* out) {
    constexpr uint32_t kPerByte = 8 / kBits;
    ForEachMaskBit(mask, from, width, [&](uint32_t x, uint32_t hidden) {
        const uint32_t shift = (kPerByte - 1 - x % kPerByte) * kBits;
        const uint32_t index = (uint32_t{bits[x / kPerByte]} >> shift) & ((1u << kBits) - 1);
        std::memcpy(out + 4 * size_t{x}, palette[hidden][index], 4);
    });
}

// With AVX2 eight pixels of 4 or 8 bits at a time, gathered from the
// palette.
void PaletteRow(const uint8_t* bits, uint16_t bitCount, uint32_t width,
                const PaletteColours& palette, const uint8_t* mask, uint8_t* out) {
    uint32_t from = 0;
#if defined(VORN_HAS_AVX2_ICON)
    if (CurrentPixelPath() == PixelPath::kAvx2) {
        from = static_cast<uint32_t>(PaletteRowAvx2(bits, bitCount, width, palette[0], mask, out));
    }
#endif
    switch (bitCount) {
        case 8:
            return PaletteRow<8>(bits, from, width, palette, mask, out);
        case 4:
            return PaletteRow<4>(bits, from, width, palette, mask, out);
        default:
            return PaletteRow<1>(bits, from, width, palette, mask, out);
    }
}

// One row of 24 or 32 bits a pixel, blue, green and red (and alpha) each,
// as red, green, blue and alpha (opaque for 24 bits); the bits set in any
// pixel's alpha.
uint8_t ColourRow(const uint8_t* bits, uint16_t bitCount, uint32_t width, uint8_t* out) {
    uint8_t anyAlpha = 0;
    if (bitCount == 32) {
        uint32_t x = 0;
        [[maybe_unused]] const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ICON)
        // Eight at a time, reordered by a shuffle.
        if (path == PixelPath::kAvx2) {
            x = static_cast<uint32_t>(ColourRowAvx2(bits, width, out, anyAlpha));
            bits += 4 * size_t{x};
            out += 4 * size_t{x};
        }
#endif
#if defined(__SSE2__)
        // Four pixels at a time, each a 32-bit word (x86 is little-endian):
        // blue and red exchanged.
        const __m128i kept = _mm_set1_epi32(static_cast<int32_t>(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        __m128i any = _mm_setzero_si128();
        for (; path != PixelPath::kPlain && x + 4 <= width; x += 4, bits += 16, out += 16) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits));
            any = _mm_or_si128(any, four);
            const __m128i swapped =
                _mm_or_si128(_mm_and_si128(four, kept),
                             _mm_or_si128(_mm_and_si128(_mm_srli_epi32(four, 16), low),
                                          _mm_slli_epi32(_mm_and_si128(four, low), 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), swapped);
        }
        uint8_t lanes[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), any);
        anyAlpha |= static_cast<uint8_t>(lanes[3] | lanes[7] | lanes[11] | lanes[15]);
#endif
        for (; x < width; ++x, bits += 4, out += 4) {
            out[0] = bits[2];
            out[1] = bits[1];
            out[2] = bits[0];
            out[3] = bits[3];
            anyAlpha |= bits[3];
        }
        return anyAlpha;
    }
    for (uint32_t x = 0; x < width; ++x, bits += 3, out += 4) {
        out[0] = bits[2];
        out[1] = bits[1];
        out[2] = bits[0];
        out[3] = 0xFF;
    }
    return 0xFF;
}

// The mask's bit for each pixel of a row decides its alpha: set is
// transparent.
void MaskRow(const uint8_t* mask, uint32_t width, uint8_t* out) {
    ForEachMaskBit(mask, 0, width, [&](uint32_t x, uint32_t hidden) {
        out[size_t{x} * 4 + 3] = static_cast<uint8_t>(hidden - 1);
    });
}

// A channel of a pixel given by masks: where its bits lie and their largest
// value.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t largest = 1;

    Channel() = default;
    explicit Channel(uint32_t bits) : mask(bits) {
        if (bits == 0) {
            return;
        }
        while (((bits >> shift) & 1) == 0) {
            ++shift;
        }
        largest = bits >> shift;
    }
    // The channel's value scaled to 0 to 255, rounded.
    uint8_t Of(uint32_t pixel) const {
        const uint64_t value = (pixel & mask) >> shift;
        return static_cast<uint8_t>((value * 255 + largest / 2) / largest);
    }
};

// One row of 16- or 32-bit pixels (little-endian) whose channels masks give,
// as red, green, blue and alpha (opaque without an alpha mask); the bits set
// in any pixel's alpha.
uint8_t MaskedRow(const uint8_t* bits, uint16_t bitCount, uint32_t width,
                  const Channel (&channels)[4], uint8_t* out) {
    uint8_t anyAlpha = 0;
    const size_t bytes = bitCount / 8;
    for (uint32_t x = 0; x < width; ++x, bits += bytes, out += 4) {
        uint32_t pixel = 0;
        for (size_t i = 0; i < bytes; ++i) {
            pixel |= uint32_t{bits[i]} << (8 * i);
        }
        for (size_t c = 0; c < 3; ++c) {
            out[c] = channels[c].Of(pixel);
        }
        out[3] = channels[3].mask != 0 ? channels[3].Of(pixel) : 0xFF;
        anyAlpha |= out[3];
    }
    return anyAlpha;
}

// Palette entries are blue, green, red (and a reserved byte); an index
// past the palette shows black.
bool ReadPalette(const BitmapLayout& layout, PaletteColours& colours) {
    const uint16_t bitCount = layout.header.bitCount;
    uint8_t stored[256 * 4];
    if (!CopyOut(layout.palette, 0, layout.paletteEntries * layout.paletteEntryBytes, stored)) {
        return false;
    }
    for (size_t i = 0; i < layout.paletteEntries; ++i) {
        const uint8_t* entry = &stored[i * layout.paletteEntryBytes];
        // Whole pixels at a time, not a byte each.
        const uint8_t shown[4] = {entry[2], entry[1], entry[0], 0xFF};
        const uint8_t hidden[4] = {entry[2], entry[1], entry[0], 0};
        std::memcpy(colours[0][i], shown, 4);
        std::memcpy(colours[1][i], hidden, 4);
    }
    for (size_t i = static_cast<size_t>(layout.paletteEntries); i < (size_t{1} << bitCount); ++i) {
        colours[0][i][3] = 0xFF;
    }
    return true;
}

// Decodes into `pixels`, and a palette image's colours into `palette` (their
// number in `paletteEntries`); the size when the bitmap is one this decoder
// takes.
std::optional<ImageSize> DecodeBitmap(const ByteView& bytes, std::vector<uint8_t>& pixels,
                                      uint8_t (&palette)[256][4], size_t& paletteEntries) {
    const std::optional<BitmapLayout> layout = ReadBitmapLayout(bytes);
    if (!layout) {
        return std::nullopt;
    }
    const uint16_t bitCount = layout->header.bitCount;
    const uint64_t height = layout->header.height;
    const std::optional<ChannelMasks>& masks = layout->header.masks;
    PaletteColours colours = {};
    if (bitCount <= 8) {
        if (!ReadPalette(*layout, colours)) {
            return std::nullopt;
        }
        paletteEntries = static_cast<size_t>(layout->paletteEntries);
        std::memcpy(palette, colours[0], paletteEntries * 4);
    }
    Channel channels[4];
    if (masks) {
        channels[0] = Channel(masks->red);
        channels[1] = Channel(masks->green);
        channels[2] = Channel(masks->blue);
        channels[3] = Channel(masks->alpha);
    }
    // Pixels with an alpha channel: 32 bits with blue, green, red and alpha
    // bytes, or masks with one for alpha.
    const bool alphaChannel = masks ? masks->alpha != 0 : bitCount == 32;

    const auto w = static_cast<uint32_t>(layout->header.width);
    const size_t rowBytes = size_t{w} * 4;
    pixels.resize(rowBytes * static_cast<size_t>(height));
    uint8_t anyAlpha = 0;
    // Bitmap rows are stored bottom row first; each is read where it lies,
    // once the checked view has it whole.
    for (uint64_t y = 0; y < height; ++y) {
        uint8_t* out = &pixels[static_cast<size_t>(y) * rowBytes];
        const uint8_t* colourBits =
            BytesAt(layout->colors, (height - 1 - y) * layout->colorStride, layout->colorStride);
        const uint8_t* maskBits =
            alphaChannel
                ? nullptr
                : BytesAt(layout->mask, (height - 1 - y) * layout->maskStride, layout->maskStride);
        if (colourBits == nullptr || (!alphaChannel && maskBits == nullptr)) {
            return std::nullopt;
        }
        if (bitCount <= 8) {
            PaletteRow(colourBits, bitCount, w, colours, maskBits, out);
            continue;
        }
        const uint8_t rowAlpha = masks ? MaskedRow(colourBits, bitCount, w, channels, out)
                                       : ColourRow(colourBits, bitCount, w, out);
        if (alphaChannel) {
            anyAlpha |= rowAlpha;
        } else {
            MaskRow(maskBits, w, out);
        }
    }
    // Without an alpha channel (or with one that is all zero, as images made
    // for older systems have) the mask says which pixels show.
    if (alphaChannel && anyAlpha == 0) {
        for (uint64_t y = 0; y < height; ++y) {
            const uint8_t* maskBits =
                BytesAt(layout->mask, (height - 1 - y) * layout->maskStride, layout->maskStride);
            if (maskBits == nullptr) {
                return std::nullopt;
            }
            MaskRow(maskBits, w, &pixels[static_cast<size_t>(y) * rowBytes]);
        }
    }
    return ImageSize{w, static_cast<uint32_t>(height)};
}

}  // namespace

bool IsPng(const ByteView& bytes) {
    const std::optional<ByteView> head = bytes.Sub(0, sizeof kPngSignature);
    return head && std::memcmp(head->Data(), kPngSignature, sizeof kPngSignature) == 0;
}

void DecodedPixels::PngRelease::operator()(uint8_t* pixels) const {
    VornPngFree(pixels);
}

std::optional<ImageView> DecodedPixels::Decode(const ByteView& bytes) {
    m_png.reset();
    m_paletteEntries = 0;
    if (IsPng(bytes)) {
        if (!PeekPng(bytes)) {
            return std::nullopt;
        }
        int width = 0;
        int height = 0;
        m_png.reset(
            VornPngDecodeRgba(bytes.Data(), static_cast<int>(bytes.Size()), &width, &height));
        if (!m_png || !WithinCap(width, height)) {
            return std::nullopt;
        }
        return ImageView(static_cast<uint32_t>(width), static_cast<uint32_t>(height), m_png.get());
    }
    const std::optional<ImageSize> size =
        DecodeBitmap(bytes, m_bitmap, m_palette, m_paletteEntries);
    if (!size) {
        return std::nullopt;
    }
    return ImageView(size->width, size->height, m_bitmap.data());
}

std::optional<Image> DecodeIconImage(const ByteView& bytes) {
    DecodedPixels decoded;
    const std::optional<ImageView> view = decoded.Decode(bytes);
    if (!view) {
        return std::nullopt;
    }
    return CopyOf(*view);
}

Image CopyOf(const ImageView& view) {
    Image image;
    image.width = view.width;
    image.height = view.height;
    image.rgba.assign(view.rgba, view.rgba + size_t{view.width} * view.height * 4);
    return image;
}

std::optional<ImageSize> PeekIconImage(const ByteView& bytes) {
    if (IsPng(bytes)) {
        return PeekPng(bytes);
    }
    const std::optional<BitmapHeader> header = ReadBitmapHeader(bytes);
    if (!header) {
        return std::nullopt;
    }
    return ImageSize{static_cast<uint32_t>(header->width), static_cast<uint32_t>(header->height),
                     header->bitCount};
}

}  // namespace vorn::icon
