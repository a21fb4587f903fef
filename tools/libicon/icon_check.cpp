#include "icon_check.h"

#include <optional>

#include "icon_image.h"
#include "main_icon.h"
#include "plate.h"

namespace vorn::icon {

bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    if (list.Empty()) {
        return false;
    }
    // The images one after another in the same memory.
    DecodedPixels decoded;
    PlateSearch plates;
    for (const vorn::checks::ByteView& bytes : MainIconImages(file)) {
        const std::optional<ImageView> image = decoded.Decode(bytes);
        if (!image) {
            continue;
        }
        if (list.Matches(CellsOf(*image))) {
            return true;
        }
        const std::optional<ImageView> drawing = plates.Without(*image);
        if (drawing && list.Matches(CellsOf(*drawing))) {
            return true;
        }
    }
    return false;
}

}  // namespace vorn::icon
