// Which sizes of a theme's icon show the icon's own figure. A theme draws
// its small sizes anew, and now and then a size of a name as another figure
// altogether: one theme's 16-pixel download folder is a green disc with an
// arrow, its 32- and 48-pixel ones yellow folders. Listed under the
// folder's name, such an image flags every program that shows a disc with
// an arrow, and no decoy needs it: a decoy copies the figure its document
// type shows.
#pragma once

#include <cstdint>
#include <vector>

#include "fingerprint.h"

namespace vorn::icon {

// Two sizes of an icon are taken for one figure when the module would take
// them for one by their shape or by their colour alone: a size drawn anew
// keeps its icon's colours where its shape moves (a theme's own 16-pixel
// drawings lie up to shape 54 from their other sizes, in the same colours),
// and keeps its shape where a detail changes its colours. A size apart in
// both is another figure. tools/vorn-icon/README.md has the distances
// between the sizes of the real themes' icons these were checked on.
constexpr int kSameFigureShape = kShapeMatchDistance;
constexpr int kSameFigureColour = kColourMatchDistance;

struct SizeFigure {
    // Drawn as another figure than the icon's own: left out of a list.
    bool otherFigure = false;
    // The least shape distance and the least colour distance (each on its
    // own) to the other sizes of the icon's figure, or, where it has none,
    // to every other size; kFarShape and 510 where there is none.
    int shape = kFarShape;
    int colour = 510;
};

// For the fingerprints of an icon's sizes (one each, in any order), in their
// order. Sizes form one group where a chain of sizes, each of one figure
// with the next, joins them; the icon's figure is the group of most sizes,
// and a size of another group is drawn as another figure. Where no group
// has more sizes than every other (one size, two sizes apart, no two sizes
// alike) the icon's figure cannot be told, and every size is kept.
std::vector<SizeFigure> SizeFigures(const std::vector<Fingerprint>& sizes,
                                    int sameShape = kSameFigureShape,
                                    int sameColour = kSameFigureColour);

}  // namespace vorn::icon
