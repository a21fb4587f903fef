// Decoding of the images an icon holds, as RT_ICON resources and .ico files
// carry them: a PNG file, or a device-independent bitmap (a
// BITMAPINFOHEADER, the colour bits and the 1-bit AND mask).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "checks/byte_view.h"

namespace vorn::icon {

using ByteView = vorn::checks::ByteView;

// Neither side of an image decoded here may exceed this; a larger image is
// not decoded (icons go up to 256).
constexpr uint32_t kMaxIconSide = 1024;

// Decoded pixels: 4 bytes a pixel (red, green, blue, alpha, alpha not
// premultiplied), rows from the top.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Pixels laid out as an Image's, held elsewhere (by an Image, or by
// DecodedPixels until its next image).
struct ImageView {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* rgba = nullptr;  // width * height * 4 bytes

    ImageView() = default;
    ImageView(uint32_t w, uint32_t h, const uint8_t* pixels) : width(w), height(h), rgba(pixels) {}
    // Not explicit: an Image is taken wherever a view is.
    ImageView(const Image& image) : ImageView(image.width, image.height, image.rgba.data()) {}
};

// The pixels of a view as an Image of their own.
Image CopyOf(const ImageView& view);

// Does `bytes` start with the PNG signature?
bool IsPng(const ByteView& bytes);

// The image in `bytes`: PNG when it starts with the PNG signature, otherwise
// a bitmap (bitmap_layout.h) of 1, 4, 8, 16, 24 or 32 bits a pixel, without
// compression or with its channels given by masks (BI_BITFIELDS, 16 and 32
// bits). Nothing when it is neither, larger than kMaxIconSide, or not all
// inside `bytes`.
//
// A bitmap's height field counts both halves (colours and mask). The mask
// makes a pixel transparent where its bit is set; an image with an alpha
// channel (32 bits without masks, or masks with an alpha mask) whose alpha is
// not all zero uses that instead. The mask must be present.
std::optional<Image> DecodeIconImage(const ByteView& bytes);

// Decodes one image after another into memory it keeps, so that the images
// of an icon are decoded without an allocation each (but a PNG's, which the
// PNG decoder makes).
class DecodedPixels {
  public:
    // As DecodeIconImage; the view is valid until the next Decode.
    std::optional<ImageView> Decode(const ByteView& bytes);

    // The colours the palette of the image last decoded lists (a bitmap of
    // at most 8 bits a pixel; none for another), red, green, blue and 255
    // each, and how many; valid until the next Decode.
    const uint8_t (*Palette() const)[4] { return m_palette; }
    size_t PaletteEntries() const { return m_paletteEntries; }

  private:
    struct PngRelease {
        void operator()(uint8_t* pixels) const;
    };
    std::vector<uint8_t> m_bitmap;
    std::unique_ptr<uint8_t, PngRelease> m_png;
    uint8_t m_palette[256][4];
    size_t m_paletteEntries = 0;
};

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
    // A bitmap's bits a pixel (1 to 32); 0 for a PNG.
    uint16_t bitCount = 0;
};

// The size an image's header states, read without decoding it; nothing where
// DecodeIconImage refuses the header (it may still refuse what follows).
std::optional<ImageSize> PeekIconImage(const ByteView& bytes);

}  // namespace vorn::icon
