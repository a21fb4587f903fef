// The icon a file shows and its fingerprint: an executable's main icon (the
// first RT_GROUP_ICON resource in the order of the resource directory, the
// largest of its images, found by its RT_ICON id) or the largest image of an
// .ico file.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_view.h"

namespace vorn::icon {

using ByteView = vorn::checks::ByteView;

// The bytes of the main icon's chosen image; nothing for a file that is no
// PE image or has no usable icon.
std::optional<ByteView> PeMainIconImage(const ByteView& file);
// The bytes of the largest image of an .ico file.
std::optional<ByteView> IcoLargestImage(const ByteView& file);

// The fingerprint of the main icon of a PE image.
std::optional<uint64_t> PeIconFingerprint(const ByteView& file);
// The fingerprint of a PE image's main icon, or of an .ico file's icon
// ("MZ" at the start decides which it is taken for).
std::optional<uint64_t> FileIconFingerprint(const ByteView& file);

}  // namespace vorn::icon
