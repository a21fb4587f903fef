// The perceptual fingerprint of an icon image (scheme 2): what an icon
// looks like, the same for a drawing stored at another size, format or
// depth, moved, padded or zoomed a little on its canvas, and far apart for
// different drawings.
//
// 1. Alignment: the visible part (by alpha mass) is found and taken as a
//    square, so the drawing's place and margin on its canvas do not count
//    (icon_alignment.h).
// 2. The square is reduced to 16 x 16 cells by area, its pixels laid over
//    mid grey (128): the cells' luma shows both the drawing and its outline
//    against the background, light and dark parts alike.
// 3. Shape: the 63 lowest frequencies but the constant one of the cells'
//    two-dimensional DCT-II, F(u, v) for u, v < 8, with the integer weights
//    C(k, i) = round(4096 cos((2i + 1) k pi / 32)). Each is one of three
//    values: positive, negative, or weak (its magnitude at most an eighth of
//    the 63's average), so a coefficient near zero, whose sign any small
//    change turns, decides nothing.
// 4. Colour: the average colour differences Cb and Cr of each quadrant of
//    the square, -128 to 127.
//
// Everything is computed in integers, so both targets give the same
// fingerprint.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "icon_alignment.h"
#include "icon_image.h"
#include "low_frequencies.h"

namespace vorn::icon {

// The scheme these fingerprints follow, as iconlist.dat states it.
constexpr uint32_t kFingerprintScheme = 2;

struct Fingerprint {
    // Bit 8 v + u - 1 for F(u, v): set in `strong` unless the coefficient is
    // weak, and then in `signs` when it is positive. Bit 63 is never set.
    uint64_t signs = 0;
    uint64_t strong = 0;
    // Per quadrant q (0 top left, 1 top right, 2 bottom left, 3 bottom
    // right), bits 16 q to 16 q + 7 hold Cb + 128 and the next 8 Cr + 128.
    uint64_t colour = 0;

    bool operator==(const Fingerprint& other) const {
        return signs == other.signs && strong == other.strong && colour == other.colour;
    }
    bool operator!=(const Fingerprint& other) const { return !(*this == other); }
};

// An examined image's fingerprint as it is compared with listed ones. A
// coefficient near the weak bound (from half of it to twice it) may fall on
// either side of it in another rendering of the same drawing: a palette's
// colours, a mask for alpha, a pixel's shift move it that far. Such a
// coefficient is in `nearBound`, and `leaning` holds those of them that are
// positive. The list holds only the three values of each of its
// coefficients, so only the examined side can say which of its own are
// near.
struct Probe {
    Fingerprint print;
    uint64_t nearBound = 0;
    uint64_t leaning = 0;
};

// A listed fingerprint and a probe match when their shape distance (the
// probe's near coefficients counted as ShapeDistance says) is at most this
// and their colour distance at most kColourMatchDistance, or, for an icon
// recoloured as a whole (its hues turned, made grey, a theme's colour
// variant), when their shape distance is at most kRecolouredShapeDistance
// and their colours differ by a recolouring and at most
// kRecolourMatchDistance besides (tools/vorn-icon/README.md has the
// measurements they were chosen from). A recolouring changes the luma a
// little, a drawing of another colour layout more: colour rejects a
// near-shape match whose colours lie elsewhere.
constexpr int kShapeMatchDistance = 17;
constexpr int kColourMatchDistance = 30;
constexpr int kRecolouredShapeDistance = 13;
constexpr int kRecolourMatchDistance = 20;
// An image of at most 16 colours (a bitmap of 1 or 4 bits a pixel) cannot
// show a listed icon's colours: each of its parts takes the nearest of a
// few fixed colours, each its own way, which no recolouring of the whole
// explains. Its colour is compared as coarsely as that.
constexpr int kCoarseColourMatchDistance = 40;
constexpr uint16_t kCoarseColourBits = 4;

// `image` has at least one pixel and no side over kMaxIconSide, as every
// decoded image.
Fingerprint FingerprintOf(const ImageView& image);
// The same as an examined image's.
Probe ProbeOf(const ImageView& image);

// The probes an examined image is compared by: its own; when its drawing is
// cut off at the canvas's edge, those of the squares that guess the part cut
// off (EdgeCutSquares, in its order); when it lies on a plate (plate.h),
// that of the drawing without the plate; and when that is an opaque image's
// figure enclosing pieces of its background, that of the figure without
// them too (PlateSearch::Opened).
std::vector<Probe> ProbesOf(const ImageView& image);

// FingerprintOf in its steps: the cells of the image's visible square, then
// from them the colour and the shape apart (the shape's fingerprint has no
// colour).
Cells CellsOf(const ImageView& image);
// The cells of another square of the image (one of EdgeCutSquares).
Cells CellsOf(const ImageView& image, const Square& square);
uint64_t ColourOf(const Cells& cells);
Fingerprint ShapeOf(const Cells& cells);
// The cells' lowest frequencies (low_frequencies.h) that ShapeOf weighs, at
// index 8 v + u.
using CellFrequencies = std::array<int64_t, kLowFrequencies * kLowFrequencies>;
CellFrequencies LowFrequenciesOf(const Cells& cells);
// The shape with its near coefficients, and the colour; the second from the
// cells' LowFrequenciesOf already worked out.
Probe ProbeOf(const Cells& cells);
Probe ProbeOf(const Cells& cells, const CellFrequencies& frequencies);

// Over the 63 coefficients: 2 for opposite signs, 1 where one is weak and
// the other is not, 0 where they agree; 0 to 126.
int ShapeDistance(const Fingerprint& a, const Fingerprint& b);
// The same between a listed fingerprint and a probe, but for the probe's
// near coefficients: 0 against a listed one that is weak or of the sign it
// leans to, 1 against one strong of the other sign.
int ShapeDistance(const Fingerprint& listed, const Probe& probe);
// The largest difference of a quadrant's colour, |dCb| + |dCr|; 0 to 510.
int ColourDistance(const Fingerprint& a, const Fingerprint& b);
// The same after the listed image's colours are recoloured as a whole to
// come nearest to the probe's: the quadrants' chroma (Cb, Cr) turned by one
// angle and their saturation scaled by one factor, at most doubled, fitted
// by least squares; what is left is colour laid out otherwise. 0 to 510.
int RecolourDistance(const Fingerprint& listed, const Fingerprint& probe);
// Do they match (see kShapeMatchDistance)?
bool Matches(const Fingerprint& listed, const Probe& probe);
// The same for a shape distance already worked out; `colourBound` is the
// colour distance allowed as the colours are (kColourMatchDistance, or
// kCoarseColourMatchDistance for an image of a few colours).
bool MatchesInShape(const Fingerprint& listed, const Probe& probe, int shape,
                    int colourBound = kColourMatchDistance);

// For measuring matches by the shape threshold: the least shape distance
// between an image of `listed` and one of `probes` whose colours match at
// some shape threshold (as they are, or recoloured with the shape within
// kRecolouredShapeDistance); kFarShape when none do.
constexpr int kFarShape = 127;
int NearestMatchingShape(const std::vector<Fingerprint>& listed, const std::vector<Probe>& probes);

// A theme's colour variant of an icon (its folder in red, green, grey, ...)
// is the drawing with its parts coloured anew, each lighter or darker as its
// new colour is: its figure, laid over mid grey, may then stand out from it
// the other way, and most of its coefficients turn. An image that matches
// no listed fingerprint as it is is also compared with its figure's luma
// moved by one amount everywhere, so that its average over the figure is
// each of kRelitAverages in turn (unless it lies within kMinRelitShift of it
// already): a relit probe. A relit probe matches only a listed fingerprint
// within kRelitShapeDistance in shape whose colours a recolouring of the
// whole explains within kRecolourMatchDistance, the saturation gaining up
// to kRelitSaturationGain times: a theme's plain folder of little colour
// stands for its variants of strong colours. Only a figure that covers at
// least 1/kRelitLeastCover of its square is relit; there is too little of
// a fainter one to move. (tools/vorn-icon/README.md has the measurements.)
constexpr std::array<int64_t, 6> kRelitAverages = {72, 96, 120, 144, 168, 192};
constexpr int64_t kMinRelitShift = 12;
constexpr int kRelitShapeDistance = 10;
constexpr int64_t kRelitSaturationGain = 8;
constexpr int64_t kRelitLeastCover = 8;
struct RelitProbes {
    std::array<Probe, kRelitAverages.size()> probes{};
    size_t count = 0;
};
// The relit probes of the image whose cells these are, in the order of
// kRelitAverages; none for a figure too faint. The second from the cells'
// LowFrequenciesOf already worked out.
RelitProbes RelitProbesOf(const Cells& cells);
RelitProbes RelitProbesOf(const Cells& cells, const CellFrequencies& frequencies);
// The figure's average luma, 0 to 255 (its pixels by their alpha), or
// nothing when it covers less than 1/kRelitLeastCover of its square.
std::optional<int64_t> FigureLuma(const Cells& cells);
// Do a listed fingerprint's colours and those of an image relit (its own:
// relighting moves no chroma) match as a relit probe's must? And does a
// relit probe match, its shape distance already worked out?
bool MatchesRelitColour(const Fingerprint& listed, uint64_t colour);
bool MatchesRelit(const Fingerprint& listed, const Probe& relit, int shape);

// Does it have the form FingerprintOf gives (no sign without strength, bit
// 63 clear)?
bool IsWellFormed(const Fingerprint& fingerprint);

}  // namespace vorn::icon
