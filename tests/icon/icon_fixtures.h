// Small images and views shared by the icon tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "checks/byte_view.h"
#include "icon_image.h"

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
std::optional<uint64_t> FingerprintOfImageBytes(const std::string& bytes);

}  // namespace vorn::test
