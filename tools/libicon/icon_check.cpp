#include "icon_check.h"

#include <optional>

#include "icon_image.h"
#include "main_icon.h"

namespace vorn::icon {

bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    if (list.Empty()) {
        return false;
    }
    for (const vorn::checks::ByteView& bytes : MainIconImages(file)) {
        const std::optional<Image> image = DecodeIconImage(bytes);
        if (!image) {
            continue;
        }
        for (const Fingerprint& print : ProbeFingerprints(*image)) {
            if (list.Matches(print)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace vorn::icon
