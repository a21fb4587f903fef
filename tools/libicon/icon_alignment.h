// Where an icon's visible part lies, and that part reduced to a square of
// cells: the first steps of the fingerprint, which make it the same wherever
// the drawing sits on its canvas and however much empty margin it has.
//
// The visible part is found by alpha mass: along each axis it runs from where
// 1/64 of all the alpha has been passed to where 1/64 is left, so a stray
// faint pixel far away or a soft shadow's thin edge moves it hardly at all,
// and its edges fall between pixels (in 64ths of a pixel) as an antialiased
// edge says. The square is the longer side of that box and 1/32 more on each
// side, centred on the box; parts of it beyond the image are transparent.
#pragma once

#include <array>
#include <cstdint>

#include "icon_image.h"

namespace vorn::icon {

// Units of a pixel in which the square is placed.
constexpr int64_t kSubpixels = 64;
// Cells along each side of the square.
constexpr size_t kCells = 16;

// A square on the image's plane, in 64ths of a pixel from its top-left
// corner; `side` is positive.
struct Square {
    int64_t left = 0;
    int64_t top = 0;
    int64_t side = 0;
};

// The square around the visible part; the whole image when nothing shows.
// `image` has at least one pixel.
Square VisibleSquare(const ImageView& image);

// A drawing that fills its canvas, moved on it by a pixel or two, is cut
// off at the canvas's edge: the visible part is smaller on that side, so
// its square is another one, and at 16 pixels a pixel is a whole cell. The
// cut-off part cannot be seen, only guessed: where the visible part reaches
// one end of an axis (the line at that edge holds at least 1/8 of the
// fullest line's alpha) and leaves the line at the other end empty, these
// are the squares of the visible part widened on the cut side by 1 to
// kMaxCutPixels pixels, each axis so cut (and both together, every
// combination). Only images of at most kMaxCutSide pixels a side are
// looked at: there a pixel is a sizable part of the drawing, and a larger
// drawing loses a smaller part of itself to a shift of two pixels.
constexpr int64_t kMaxCutPixels = 2;
constexpr uint32_t kMaxCutSide = 48;
struct CutOffSquares {
    std::array<Square, (kMaxCutPixels + 1) * (kMaxCutPixels + 1) - 1> squares{};
    size_t count = 0;
};
CutOffSquares EdgeCutSquares(const ImageView& image);

// The square reduced to kCells x kCells cells by area (each pixel weighted by
// the part of it inside the cell), after its pixels are laid over a
// background of grey `background`, parts beyond the image showing only the
// background:
// - per cell the luma 299 r + 587 g + 114 b, in units that depend on the
//   square's size but are the same for every cell (at most 2^20), rows
//   from the top;
// - per quadrant (top left, top right, bottom left, bottom right) the
//   average red, green and blue, 0 to 255;
// - per cell its cover, the luma in those units that white pixels of the
//   cell's alpha would give over black, and `wholeCover`, that of a cell
//   covered whole: the background shows in a cell by wholeCover - cover.
struct Cells {
    std::array<int32_t, kCells * kCells> luma{};
    std::array<int32_t, kCells * kCells> cover{};
    int32_t wholeCover = 0;
    struct Colour {
        int32_t r = 0, g = 0, b = 0;
    };
    std::array<Colour, 4> quadrants{};
};
// `image` has no side over kMaxIconSide and `square` a side of at most 17/16
// of that (as every decoded image and its VisibleSquare), which keeps every
// sum within 64 bits.
Cells ReduceToCells(const ImageView& image, const Square& square, uint32_t background);

}  // namespace vorn::icon
