// Icons drawn by the build: no icon of anyone else's is shipped. Each is
// drawn on a 256-unit square grid and rendered at any size with 4 x 4
// samples a pixel, in integers only, so both targets give the same pixels.
#pragma once

#include <cstdint>

#include "icon_image.h"

namespace vorn::icon {

// A white page with a folded corner and lines of blue text.
Image DrawDocumentIcon(uint32_t size);
// A yellow folder with a tab.
Image DrawFolderIcon(uint32_t size);
// An ordinary program's icon: a window with a title bar and a picture in it.
Image DrawApplicationIcon(uint32_t size);

}  // namespace vorn::icon
