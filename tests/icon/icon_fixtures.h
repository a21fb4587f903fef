// Small images, executables and lists shared by the icon tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checks/byte_view.h"
#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_image.h"
#include "icon_list.h"

namespace vorn::test {

inline checks::ByteView View(const std::string& bytes) {
    return checks::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A hard-edged picture of `colours` opaque colours (at most 16) in blocks,
// with a transparent band along the top and the left: every pixel is either
// fully opaque or (0, 0, 0, 0), so each bitmap depth can hold it exactly.
icon::Image Blocks(uint32_t width, uint32_t height, uint32_t colours);

// The same size, the same alpha everywhere and the same colour wherever a
// pixel shows.
bool SameVisiblePixels(const icon::Image& a, const icon::Image& b);

// The fingerprint of a decoded image's bytes, if they decode.
std::optional<icon::Fingerprint> FingerprintOfImageBytes(const std::string& bytes);

// Stored icon images: a 32-bit bitmap and a PNG.
icon::IconImageBytes Bitmap(const icon::Image& image, uint16_t bits = 32);
icon::IconImageBytes Png(const icon::Image& image);

// An executable whose main icon has these images (in one language).
std::string Executable(const std::vector<icon::IconImageBytes>& images);
// The images of a drawing as a program's icon holds them: 16 and 32 pixels
// as bitmaps, 48 as PNG.
std::vector<icon::IconImageBytes> IconOf(icon::Drawing drawing);

// A list of the images of the drawings, at 16, 32, 48 and 256 pixels (the
// document and the folder at 16 as drawn for that size), as vorn-iconprint
// prints it for their .ico files.
std::string ListText(const std::vector<icon::Drawing>& drawings);
icon::IconList ListOf(const std::vector<icon::Drawing>& drawings);

}  // namespace vorn::test
