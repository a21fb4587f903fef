// The perceptual fingerprint of an icon image: a 64-bit DCT hash that stays
// nearly the same when a drawing is stored at another size or in another
// image format, and differs in many bits between different drawings.
//
// 1. Every pixel is laid over white: c' = (c * a + 255 * (255 - a) + 127) / 255
//    per colour channel, a the alpha.
// 2. Grey: (299 r' + 587 g' + 114 b' + 500) / 1000, 0 to 255.
// 3. Reduced to 32 x 32 cells by area: each cell averages the pixels it
//    covers, each weighted by the area it has inside the cell; the cell keeps
//    16 times that average, rounded.
// 4. The 8 x 8 lowest frequencies of the cells' two-dimensional DCT-II,
//    F(u, v) = sum over x, y of f(x, y) C(u, x) C(v, y) with the integer
//    weights C(k, i) = round(4096 cos((2i + 1) k pi / 64)) and no other
//    scaling.
// 5. M is the median of the 63 of them other than F(0, 0) (the 32nd
//    smallest). Bit 63 - (8 v + u) of the fingerprint is 1 when F(u, v) > M:
//    F(0, 0) gives the top bit, F(7, 7) the lowest.
//
// Everything is computed in integers, so both targets give the same bits.
// Two fingerprints match when they differ in at most kMatchDistance bits.
#pragma once

#include <cstdint>

#include "icon_image.h"

namespace vorn::icon {

constexpr int kMatchDistance = 10;

// `image` has at least one pixel.
uint64_t IconFingerprint(const Image& image);

// The number of bits in which `a` and `b` differ.
int FingerprintDistance(uint64_t a, uint64_t b);

}  // namespace vorn::icon
