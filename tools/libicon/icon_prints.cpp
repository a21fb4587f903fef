/*
 * Decodes a file's icon images one by one and fingerprints each both as it is and mirrored,
 * leaving out those that do not decode.
 */
#include "icon_prints.h"

#include <algorithm>
#include <optional>

#include "icon_image.h"
#include "main_icon.h"

namespace vorn::icon {

std::vector<ImagePrint> FileImagePrints(const vorn::checks::ByteView& file) {
    std::vector<ImagePrint> prints;
    for (const vorn::checks::ByteView& bytes : FileIconImages(file)) {
        const std::optional<Image> image = DecodeIconImage(bytes);
        if (!image) {
            continue;
        }
        prints.push_back(ImagePrint{image->width, image->height, FingerprintOf(*image),
                                    FingerprintOf(MirroredImage(*image))});
    }
    return prints;
}

Image MirroredImage(const Image& image) {
    Image out = image;
    for (size_t y = 0; y < image.height; ++y) {
        for (size_t x = 0; x < image.width; ++x) {
            // Whole pixels move, so their channels keep their order: in a row of 3, x = 0 goes to
            // 2 and the middle stays.
            std::copy_n(&image.rgba[(y * image.width + x) * 4], 4,
                        &out.rgba[(y * image.width + (image.width - 1 - x)) * 4]);
        }
    }
    return out;
}

}  // namespace vorn::icon
