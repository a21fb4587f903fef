/*
 * Walks the images of a file's main icon and stops at the first that the list recognises. Each
 * goes from bytes to pixels to cells, and the list is asked about the cells, not a finished
 * fingerprint.
 */
#include "icon_check.h"

#include <optional>

#include "icon_image.h"
#include "main_icon.h"
#include "plate.h"

namespace vorn::icon {

std::optional<IconMatch> FindListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    if (list.Empty()) {
        return std::nullopt;
    }
    // The images one after another in the same memory.
    DecodedPixels decoded;
    PlateSearch plates;
    for (const vorn::checks::ByteView& bytes : MainIconImages(file)) {
        const std::optional<ImageView> image = decoded.Decode(bytes);
        if (!image) {
            continue;
        }
        if (std::optional<IconMatch> match = list.FirstMatch(CellsOf(*image))) {
            return match;
        }
        // The plate search runs only after the image as it stands has failed, and must finish
        // before the next Decode, which reuses the pixel memory.
        const std::optional<ImageView> drawing = plates.Without(*image);
        if (!drawing) {
            continue;
        }
        if (std::optional<IconMatch> match = list.FirstMatch(CellsOf(*drawing))) {
            return match;
        }
    }
    return std::nullopt;
}

bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    return FindListedIcon(list, file).has_value();
}

}  // namespace vorn::icon
