// Storing drawn images the way icons hold them: bitmap or PNG icon images,
// .ico files, and the RT_GROUP_ICON data that lists an executable's images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap_layout.h"
#include "icon_image.h"

namespace vorn::icon {

// One stored image of an icon and what a directory says of it.
struct IconImageBytes {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 0;
    std::string bytes;
};

// A bitmap icon image of 1, 4, 8, 24 or 32 bits a pixel: the
// BITMAPINFOHEADER (height doubled), the palette for 8 bits or fewer (the
// image's colours in order of first appearance, padded with black), the
// colour rows and the AND mask, rows bottom first. 32 bits keep the alpha;
// below that a pixel is opaque when its alpha is at least 128, and a
// transparent pixel is stored as colour 0 with its mask bit set. Nothing
// when the image has more colours than the palette holds.
std::optional<IconImageBytes> EncodeBitmapIconImage(const Image& image, uint16_t bitCount);

// The other forms of bitmap icon images that Windows shows and that icon
// editors and converters write.
enum class BitmapHeaderKind {
    kInfo,  // BITMAPINFOHEADER, 40 bytes
    kV4,    // BITMAPV4HEADER, 108 bytes
    kV5,    // BITMAPV5HEADER, 124 bytes
    kCore,  // BITMAPCOREHEADER, 12 bytes, palette entries of 3 bytes
};
struct BitmapForm {
    uint16_t bitCount = 32;
    BitmapHeaderKind header = BitmapHeaderKind::kInfo;
    // BI_BITFIELDS (16 and 32 bits): the red, green, blue and alpha masks,
    // stored after a 40-byte header or inside a V4 or V5 one (which alone
    // holds the alpha mask). Without them 16 bits are 5 bits a channel.
    std::optional<ChannelMasks> masks;
    // Above 8 bits: the entries of a colour table stored before the pixels.
    uint32_t colorsUsed = 0;
};
// As above in that form: each channel scaled to its mask's bits, rounded; a
// pixel shows where its alpha is at least 128 unless an alpha mask keeps the
// alpha. Nothing for a form the headers cannot state.
std::optional<IconImageBytes> EncodeBitmapIconImage(const Image& image, const BitmapForm& form);

// A PNG icon image (32 bits a pixel).
IconImageBytes EncodePngIconImage(const Image& image);

// An .ico file holding the images in this order.
std::string BuildIcoFile(const std::vector<IconImageBytes>& images);

// RT_GROUP_ICON data listing the images, the i-th as RT_ICON `firstId + i`.
std::string BuildGroupIconData(const std::vector<IconImageBytes>& images, uint16_t firstId);

}  // namespace vorn::icon
