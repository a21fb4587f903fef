#include "icon_check.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "icon_image.h"
#include "main_icon.h"
#include "plate.h"

namespace vorn::icon {

namespace {

// The first match of one image: as it is, with the part cut off at its
// canvas's edge guessed, or without its plate.
std::optional<IconMatch> MatchOfImage(const IconList& list, const ImageView& image, int colourBound,
                                      PlateSearch& plates) {
    if (std::optional<IconMatch> match = list.FirstMatch(CellsOf(image), colourBound)) {
        return match;
    }
    const CutOffSquares cut = EdgeCutSquares(image);
    for (size_t i = 0; i < cut.count; ++i) {
        if (std::optional<IconMatch> match =
                list.FirstMatch(CellsOf(image, cut.squares[i]), colourBound)) {
            return match;
        }
    }
    const std::optional<ImageView> drawing = plates.Without(image);
    if (!drawing) {
        return std::nullopt;
    }
    return list.FirstMatch(CellsOf(*drawing), colourBound);
}

bool Holds(const std::vector<uint32_t>& sides, uint32_t side) {
    return std::find(sides.begin(), sides.end(), side) != sides.end();
}

}  // namespace

std::optional<IconMatch> FindListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    if (list.Empty()) {
        return std::nullopt;
    }
    // The images one after another in the same memory.
    DecodedPixels decoded;
    PlateSearch plates;
    std::optional<IconMatch> first;
    std::vector<uint32_t> sides;    // of the images that decode
    std::vector<uint32_t> matched;  // of the images that match
    for (const vorn::checks::ByteView& bytes : MainIconImages(file)) {
        const std::optional<ImageView> image = decoded.Decode(bytes);
        if (!image) {
            continue;
        }
        const uint32_t side = std::max(image->width, image->height);
        if (!Holds(sides, side)) {
            sides.push_back(side);
        }
        // One match a size is enough: the others of that size (its other
        // depths) are the same drawing.
        if (Holds(matched, side)) {
            continue;
        }
        const std::optional<ImageSize> stated = PeekIconImage(bytes);
        const bool coarse =
            stated && stated->bitCount != 0 && stated->bitCount <= kCoarseColourBits;
        const std::optional<IconMatch> match = MatchOfImage(
            list, *image, coarse ? kCoarseColourMatchDistance : kColourMatchDistance, plates);
        if (!match) {
            continue;
        }
        matched.push_back(side);
        if (!first) {
            first = match;
        }
        if (matched.size() >= kAgreeingSizes) {
            return first;
        }
    }
    // An icon of fewer sizes than must agree is flagged when every size
    // matches.
    if (first && matched.size() == sides.size()) {
        return first;
    }
    return std::nullopt;
}

bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    return FindListedIcon(list, file).has_value();
}

}  // namespace vorn::icon
