// A palette image of an icon beside the true-colour image of its size: is
// it that image quantized, so that it shows the same picture and need not
// be fingerprinted again? Icon editors make a classic icon's 4- and 8-bit
// images from its true-colour one; a decoy drawn in a palette image alone
// is not such a quantization and is fingerprinted as the image it is.
#pragma once

#include <cstdint>

#include "icon_image.h"
#include "pixel_paths.h"

namespace vorn::icon {

// A palette image of more than this many colours is compared pixel by
// pixel within kPaletteStepBound; one of at most this many (a 1- or 4-bit
// image: 16, and the black of an index past its palette) as the nearest
// of its own colours to each true-colour pixel (as near as the nearest,
// and within kFewColoursReach).
constexpr uint32_t kFewPaletteColours = 17;

// Half the step of the 216-colour cube (51), the palette of 8-bit icons:
// each channel of a pixel quantized to it lies within 25 of the true one.
constexpr int kPaletteStepBound = 25;

// No colour of a palette of a few lies further than this from what it
// stands for: the 16 standard colours lie within 142 of every colour (the
// farthest, 66, 126, 255, at 141.3). A palette chosen far from the picture's
// colours, to recolour it, is not a quantization of it.
constexpr int64_t kFewColoursReach = 142;

// A quantization changes its colour between two neighbouring pixels where
// the true-colour image changes by little only where the two lie on either
// side of the middle between two palette colours, a line along a smooth
// gradient. A picture hidden in a true-colour image by changes of this
// much or less and shown by a palette whose colours' middles part them is
// no quantization of what a person sees.
constexpr int kFlatStep = 2;

// At most one pixel in this many (of those visible in either image) may
// differ: a pixel the mask shows in one image only, whose colour is not
// the quantization of the true-colour pixel's, or that changes from its
// left or upper neighbour where the true-colour image stays within
// kFlatStep.
constexpr uint32_t kDifferingShare = 32;

// Does `palette` (a decoded palette image, whose palette lists `entries`
// `colours`, red, green and blue each and a byte not read) show the
// picture of `trueColour` (a decoded image of more bits a pixel, or a
// PNG) quantized: the same
// size, the same pixels visible (alpha at least 128 in the true-colour
// image) and each pixel visible in both the quantization of the
// true-colour one, but for one in kDifferingShare?
bool ShowsQuantizedPicture(const ImageView& palette, const uint8_t (*colours)[4], size_t entries,
                           const ImageView& trueColour);

// The pixels ShowsQuantizedPicture counts: those visible in either image,
// and of those the ones that differ. Counting stops after the row where
// more than one in kDifferingShare of all the image's pixels differ: the
// answer is then known.
struct PictureCounts {
    uint32_t shown = 0;
    uint32_t differing = 0;
};

inline bool ShowsSamePicture(const PictureCounts& counts) {
    return uint64_t{counts.differing} * kDifferingShare <= counts.shown;
}

// The counts of images of the same size (nothing is counted for images of
// different sizes, nor by a path that is not usable), by `path`: a pixel at
// a time, four with SSE2 or eight with AVX2, all giving the same counts;
// ShowsQuantizedPicture counts by the path the pixel loops take
// (CurrentPixelPath).
PictureCounts CountPicturePixels(PixelPath path, const ImageView& palette,
                                 const uint8_t (*colours)[4], size_t entries,
                                 const ImageView& trueColour);

}  // namespace vorn::icon
