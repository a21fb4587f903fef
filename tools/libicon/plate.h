// An icon laid on a plate: an opaque shape of one colour (a dark rounded
// square, a disc) behind the drawing, as themes and disguised programs show
// icons. Seen as it is, such an icon is mostly plate; without it, it is the
// drawing again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "icon_image.h"

namespace vorn::icon {

// The image with its plate made transparent, when it lies on one: the
// outermost opaque pixels of every row and column (the plate's rim) nearly
// all share one colour, the pixels of that colour connected to the rim hold
// at least a quarter of the alpha and leave some of it, and they show on
// every side of what is left (by 1/16 of the plate's size). The drawing's
// pixels along the plate keep half their alpha, as antialiased edges. An
// image over 64
// pixels a side is looked at, and given back, reduced by a whole factor to
// at most 64 (the fingerprint of either is nearly the same). Nothing when
// there is no plate.
std::optional<Image> WithoutPlate(const ImageView& image);

// The same for one image after another, in memory it keeps.
class PlateSearch {
  public:
    // As WithoutPlate; the view is valid until the next search.
    std::optional<ImageView> Without(const ImageView& image);
    // After Without found the figure of an opaque image: that figure with
    // every piece of its background's colour made transparent, the pieces it
    // encloses too (the space between a note's stems, within a ring), which
    // the flood from the canvas's edges does not reach. Nothing where the
    // figure encloses none, or where the last search found no figure of an
    // opaque image. Valid until the next search.
    std::optional<ImageView> Opened() const;

  private:
    ImageView Reduced(const ImageView& image);
    std::optional<ImageView> Find(const ImageView& image);

    std::vector<uint8_t> m_reduced;
    std::vector<uint8_t> m_drawing;
    std::vector<uint8_t> m_opened;
    uint32_t m_openedWidth = 0;
    uint32_t m_openedHeight = 0;
    std::vector<uint32_t> m_rim;
};

}  // namespace vorn::icon
