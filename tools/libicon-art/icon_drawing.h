// Icons drawn by the build: no icon of anyone else's is shipped. Each is
// drawn on a 256-unit square grid and rendered at any size with 4 x 4
// samples a pixel, in integers only, so both targets give the same pixels.
#pragma once

#include <cstdint>

#include "icon_image.h"

namespace vorn::icon {

enum class Drawing {
    kDocument,     // a white page with a folded corner and lines of blue text
    kFolder,       // a yellow folder with a tab
    kApplication,  // an ordinary program: a window with a title bar and a picture
    kRedPage,      // a page with a folded corner and a large red label
    kBluePage,     // the same page with the label in blue
    // The document and the folder as an icon theme draws them again for 16
    // pixels: fewer and bolder strokes on whole pixels, not a reduction.
    kSmallDocument,
    kSmallFolder,
};

// Where the drawing's square lands on the canvas, in eighths of a pixel: its
// top-left corner and its side. Parts outside the canvas are cut off.
struct Placement {
    int64_t left = 0;
    int64_t top = 0;
    int64_t side = 0;
};

// The drawing filling a canvas of `size` pixels.
Placement Filling(uint32_t size);
// The drawing at `percent` of the canvas (over 100 enlarges), about its
// centre.
Placement Zoomed(uint32_t size, int64_t percent);

Image Draw(Drawing drawing, uint32_t size);
Image Draw(Drawing drawing, uint32_t size, const Placement& placement);

Image DrawDocumentIcon(uint32_t size);
Image DrawFolderIcon(uint32_t size);
Image DrawApplicationIcon(uint32_t size);

// One of many generated program icons (a plate or none, a few symbols on it,
// colours and proportions drawn from `seed`), for counting how often an
// ordinary program's icon is taken for a listed one.
Image DrawGeneratedApplicationIcon(uint32_t seed, uint32_t size);

}  // namespace vorn::icon
