// The icon module's answer for an executable: does its main icon show, in
// any language and at any size, an icon of the list?
#pragma once

#include <optional>

#include "checks/byte_view.h"
#include "icon_list.h"

namespace vorn::icon {

// A decoy's icon shows its drawing at every size it holds, as a theme's icon
// does; an application icon drawn like a page comes near a listed one at
// one size, seldom at two. So an icon is flagged when images of this many
// sizes (sides) match, or, with fewer sizes, when every size does.
constexpr size_t kAgreeingSizes = 2;

// The first match of an image of the main icon (main_icon.h) that decodes
// with a listed fingerprint, as the image is, relit (RelitProbesOf: a
// theme's colour variant), with the part cut off at its canvas's edge
// guessed (EdgeCutSquares) or without the plate it lies on, when images of
// kAgreeingSizes sizes match (or every size of an icon of fewer); nothing
// otherwise. Images that do not decode are passed over. The colour of a
// bitmap of at most kCoarseColourBits bits a pixel is compared within
// kCoarseColourMatchDistance, and such a bitmap is not relit.
//
// First in the check's own order, which stops at the match that makes
// kAgreeingSizes: the images as MainIconImages gives them (smallest first),
// each as it is, then relit (IconList::FirstRelitMatch), then its cut-off
// squares, then without its plate, then with the background its figure
// encloses opened (the order of ProbesOf, the relit probes after the
// first), and for each the list's entries in order (IconList::FirstMatch);
// the other images of a size that matched are passed over, and so is a
// palette image that shows the true-colour image of its size quantized
// (same_picture.h) when that image does not match. So the match is not
// always the nearest one; finding that would mean decoding and
// fingerprinting every other image of a file that is already flagged. The
// check also stops, with nothing, once the images left cannot make
// kAgreeingSizes sizes nor every size match: the answer is the one of
// every image, and the largest images of an icon that is no decoy need not
// be decoded.
std::optional<IconMatch> FindListedIcon(const IconList& list, const vorn::checks::ByteView& file);

// Is there such a match?
bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file);

}  // namespace vorn::icon
