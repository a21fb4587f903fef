// The fingerprints of a file's icon images, as iconlist.dat lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "checks/byte_view.h"
#include "fingerprint.h"

namespace vorn::icon {

struct ImagePrint {
    uint32_t width = 0;
    uint32_t height = 0;
    Fingerprint fingerprint;
    // Of the image with left and right exchanged.
    Fingerprint mirrored;
};

// One for each image of FileIconImages (main_icon.h) that decodes, in that
// order.
std::vector<ImagePrint> FileImagePrints(const vorn::checks::ByteView& file);

// The image with left and right exchanged.
Image MirroredImage(const Image& image);

}  // namespace vorn::icon
