/*
 * Builds the inputs the icon tests compare: synthetic pictures, their encoded forms, executables
 * carrying them, and fingerprint lists. Pictures from Blocks or icon::Draw pass through Bitmap or
 * Png, and Executable wraps the encoded images in a resource section. On the list side, ListText
 * fingerprints the drawings directly, without encoding them, and ListOf parses that text. Nothing
 * here keeps mutable state, so calls can come in any order.
 */
#include "icon_fixtures.h"

#include "resource_section.h"

namespace vorn::test {

// `colours` must not be zero, since it is the divisor of a remainder.
icon::Image Blocks(uint32_t width, uint32_t height, uint32_t colours) {
    static const uint8_t kPalette[16][3] = {
        {200, 30, 30},  {30, 160, 60},   {40, 60, 200}, {240, 200, 40},
        {20, 20, 20},   {250, 250, 250}, {140, 70, 20}, {90, 200, 220},
        {200, 90, 200}, {120, 120, 120}, {60, 120, 40}, {250, 140, 80},
        {10, 80, 120},  {180, 180, 60},  {100, 20, 90}, {220, 220, 160},
    };
    icon::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t{width} * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Integer division drops the band on sides shorter than 8: a 7 x 3 picture is fully
            // opaque, and a 9 x 1 one loses only its first column.
            if (y < height / 8 || x < width / 8) {
                continue;  // transparent
            }
            // Three columns by four rows number the blocks 0 to 11 before wrapping. In a 16 x 16
            // picture with 4 colours, pixel (8, 8) is in block 1 + 2 * 3 = 7 and takes palette
            // entry 3.
            const uint32_t index = (x * 3 / width + (y * 4 / height) * 3) % colours;
            uint8_t* pixel = &image.rgba[(size_t{y} * width + x) * 4];
            pixel[0] = kPalette[index][0];
            pixel[1] = kPalette[index][1];
            pixel[2] = kPalette[index][2];
            pixel[3] = 255;
        }
    }
    return image;
}

bool SameVisiblePixels(const icon::Image& a, const icon::Image& b) {
    // Equal buffer sizes are checked first because the loop indexes both with one offset.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        return false;
    }
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        if (a.rgba[i + 3] != b.rgba[i + 3]) {
            return false;
        }
        // Colour under zero alpha is ignored, as a masked bitmap pixel may keep one.
        if (a.rgba[i + 3] != 0 && (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
                                   a.rgba[i + 2] != b.rgba[i + 2])) {
            return false;
        }
    }
    return true;
}

std::optional<icon::Fingerprint> FingerprintOfImageBytes(const std::string& bytes) {
    const std::optional<icon::Image> image = icon::DecodeIconImage(View(bytes));
    if (!image) {
        return std::nullopt;
    }
    return icon::FingerprintOf(*image);
}

icon::IconImageBytes Bitmap(const icon::Image& image, uint16_t bits) {
    // The result is dereferenced unchecked, so `bits` must be a depth the encoder accepts.
    return *icon::EncodeBitmapIconImage(image, bits);
}

icon::IconImageBytes Png(const icon::Image& image) {
    return icon::EncodePngIconImage(image);
}

std::string Executable(const std::vector<icon::IconImageBytes>& images) {
    return icon::ImageWithResources(icon::IconResources(images)).Build();
}

std::vector<icon::IconImageBytes> IconOf(icon::Drawing drawing) {
    // The 16-pixel image uses `drawing` itself; ListText substitutes the small variants at that
    // size.
    return {Bitmap(icon::Draw(drawing, 16)), Bitmap(icon::Draw(drawing, 32)),
            Png(icon::Draw(drawing, 48))};
}

std::string ListText(const std::vector<icon::Drawing>& drawings) {
    std::string text = icon::FormatIconListHeader();
    for (icon::Drawing drawing : drawings) {
        for (uint32_t size : {16u, 32u, 48u, 256u}) {
            icon::Drawing drawn = drawing;
            if (size == 16 && drawing == icon::Drawing::kDocument) {
                drawn = icon::Drawing::kSmallDocument;
            } else if (size == 16 && drawing == icon::Drawing::kFolder) {
                drawn = icon::Drawing::kSmallFolder;
            }
            // The label names only the size, even where a small variant was drawn.
            text += icon::FormatIconListLine(icon::FingerprintOf(icon::Draw(drawn, size)),
                                             "drawing " + std::to_string(size));
        }
    }
    return text;
}

icon::IconList ListOf(const std::vector<icon::Drawing>& drawings) {
    return icon::IconList::Parse(ListText(drawings));
}

}  // namespace vorn::test
