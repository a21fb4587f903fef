// The count of the vector paths of the picture comparison, once for every
// instruction set. A path's file defines VORN_SAME_PICTURE_TARGET, its
// target attribute, before including this, and calls CountPixelsWith with
// its lanes, a pixel (its four bytes as one 32-bit word) in each:
//   Lanes::Vector, Lanes::kPixels   a register and how many pixels it holds;
//   Load(pixels)                     the pixels from there on;
//   WithFirstLeft(v)                 the pixels one lane on, the first one
//                                    itself (the left neighbours at a row's
//                                    start);
//   Zero(), Ones(), Splat8(byte), Splat32(word)  registers of 0, of all
//                                    ones, of `byte` or `word` in each;
//   And, AndNot(a, b) (~a & b), Or, Xor, Equal32, SubSaturated8
//   (unsigned bytes), Sign32 (each word's sign over the word), Minus32;
//   Bits(v)                          the sign of each lane as bit k;
//   FromBits(bits)                   all ones in the lanes whose bit is set;
//   Sum32(v)                         the lanes' sum.
// Everything here has internal linkage and comes out compiled for the
// including file's target only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "same_picture_parts.h"

#if !defined(VORN_SAME_PICTURE_TARGET)
#error "define VORN_SAME_PICTURE_TARGET before including same_picture_lanes.h"
#endif

namespace vorn::icon::picture {

namespace {

// The answers of a register's lanes as bits: a lane whose bit of
// `takesLeft` is set takes the answer of the lane before it (the lane
// before lane 0 being the last of the register before, whose answer is
// `carry`), the others are `decided`. Each lane's answer is spread over the
// lanes after it that take it, in log2 steps; the carry only fills the
// lanes before the first that does not take it, so that the next register
// waits for no more than that.
inline uint32_t SpreadAnswers(uint32_t decided, uint32_t takesLeft, bool carry, size_t lanes) {
    const uint32_t all = (uint32_t{1} << lanes) - 1;
    uint32_t answers = decided;
    // Most registers decide no failing pixel: nothing to spread.
    if (decided != 0) {
        uint32_t takes = takesLeft & all;
        for (size_t step = 1; step < lanes; step <<= 1) {
            answers |= (answers << step) & takes;
            takes &= takes << step;
        }
    }
    const uint32_t own = ~takesLeft & all;
    const uint32_t leading = ((own & (0u - own)) - 1) & all;
    return answers | (carry ? leading : 0u);
}

template <typename Lanes>
struct PictureLanes {
    using Vector = typename Lanes::Vector;
    static constexpr size_t kPixels = Lanes::kPixels;

    // Where the palette image changes between the pixels and their
    // neighbours `q` (what shows, or its colour: a change of what shows is a
    // change of its bytes) while the true-colour image `t` stays within
    // kFlatStep of `u` in every channel and its alpha.
    VORN_SAME_PICTURE_TARGET static Vector Raised(Vector p, Vector q, Vector sameP, Vector shownP,
                                                  Vector t, Vector u) {
        const Vector changed = Lanes::AndNot(sameP, Lanes::Or(shownP, Lanes::Sign32(q)));
        const Vector apart = Lanes::Or(Lanes::SubSaturated8(t, u), Lanes::SubSaturated8(u, t));
        const Vector flat = Lanes::Splat8(static_cast<uint8_t>(kFlatStep));
        const Vector stays = Lanes::Equal32(Lanes::SubSaturated8(apart, flat), Lanes::Zero());
        return Lanes::And(changed, stays);
    }

    // Where a colour of the palette image lies further than
    // kPaletteStepBound from the true one in a channel (the alpha never).
    VORN_SAME_PICTURE_TARGET static Vector OutOfStep(Vector p, Vector t) {
        const Vector apart = Lanes::Or(Lanes::SubSaturated8(p, t), Lanes::SubSaturated8(t, p));
        const Vector step = Lanes::Splat32(0xFF000000u | kPaletteStepBound * 0x010101u);
        return Lanes::AndNot(Lanes::Equal32(Lanes::SubSaturated8(apart, step), Lanes::Zero()),
                             Lanes::Ones());
    }

    // Where a pixel visible in both is not the nearest of the few colours
    // (FewColours::NearestTo), pixels `i` on, as bits: asked only where the
    // pair of pixels is not its left neighbour's (`fresh`), the others
    // answered as it is. `failing` is the answer of the pixel before, and
    // becomes the last one's.
    VORN_SAME_PICTURE_TARGET static uint32_t NotNearest(const ComparedImages& images, size_t i,
                                                        Vector fresh, Vector both, bool& failing) {
        const uint32_t freshBits = Lanes::Bits(fresh);
        uint32_t decided = 0;
        for (uint32_t ask = freshBits & Lanes::Bits(both); ask != 0; ask &= ask - 1) {
            const size_t k = static_cast<size_t>(__builtin_ctz(ask));
            const size_t at = 4 * (i + k);
            if (!images.few->NearestTo(images.trueColour + at, images.palette + at)) {
                decided |= uint32_t{1} << k;
            }
        }
        const uint32_t answers = SpreadAnswers(decided, ~freshBits, failing, kPixels);
        failing = (answers >> (kPixels - 1) & 1) != 0;
        return answers;
    }
};

// Counts the pixels of every row, a register at a time and the rest of a
// row a pixel at a time, until the answer is known.
template <typename Lanes, bool kFewColours>
VORN_SAME_PICTURE_TARGET inline PictureCounts CountPixelsOf(const ComparedImages& images) {
    using Vector = typename Lanes::Vector;
    using Picture = PictureLanes<Lanes>;
    constexpr size_t kPixels = Lanes::kPixels;
    const size_t width = images.width;
    Tally tally;
    for (size_t y = 0; y < images.height; ++y) {
        const size_t above = y > 0 ? width : 0;
        const size_t row = y * width;
        // A lane's count goes up by one where its mask is all ones (-1).
        Vector shown = Lanes::Zero();
        Vector differing = Lanes::Zero();
        size_t x = 0;
        for (; x + kPixels <= width; x += kPixels) {
            const size_t i = row + x;
            const uint8_t* const palette = images.palette + 4 * i;
            const uint8_t* const trueColour = images.trueColour + 4 * i;
            const Vector p = Lanes::Load(palette);
            const Vector t = Lanes::Load(trueColour);
            const Vector shownP = Lanes::Sign32(p);
            const Vector shownT = Lanes::Sign32(t);
            const Vector either = Lanes::Or(shownP, shownT);
            if (Lanes::Bits(either) == 0) {
                // Nothing shows, so nothing is counted; no pixel fails its
                // colour.
                tally.failing = false;
                continue;
            }
            const Vector leftP = x == 0 ? Lanes::WithFirstLeft(p) : Lanes::Load(palette - 4);
            const Vector leftT = x == 0 ? Lanes::WithFirstLeft(t) : Lanes::Load(trueColour - 4);
            const Vector upP = Lanes::Load(palette - 4 * above);
            const Vector upT = Lanes::Load(trueColour - 4 * above);
            const Vector sameLeftP = Lanes::Equal32(p, leftP);
            Vector differs = Lanes::Or(
                Lanes::Xor(shownP, shownT),
                Lanes::Or(Picture::Raised(p, leftP, sameLeftP, shownP, t, leftT),
                          Picture::Raised(p, upP, Lanes::Equal32(p, upP), shownP, t, upT)));
            if (!kFewColours) {
                differs = Lanes::Or(differs, Picture::OutOfStep(p, t));
            } else {
                // A row's first pixel takes no answer from its left
                // neighbour (itself).
                Vector fresh =
                    Lanes::AndNot(Lanes::And(sameLeftP, Lanes::Equal32(t, leftT)), Lanes::Ones());
                if (x == 0) {
                    fresh = Lanes::Or(fresh, Lanes::FromBits(1));
                }
                const uint32_t answers = Picture::NotNearest(
                    images, i, fresh, Lanes::And(shownP, shownT), tally.failing);
                differs = Lanes::Or(differs, Lanes::FromBits(answers));
            }
            shown = Lanes::Minus32(shown, either);
            differing = Lanes::Minus32(differing, Lanes::And(differs, either));
        }
        tally.counts.shown += Lanes::Sum32(shown);
        tally.counts.differing += Lanes::Sum32(differing);
        for (; x < width; ++x) {
            const size_t i = row + x;
            CountPixel(images, i, x > 0 ? i - 1 : i, i - above, tally);
        }
        if (TooManyDiffer(tally, images)) {
            break;
        }
    }
    return tally.counts;
}

// The count, a loop of its own for each way of judging a colour.
template <typename Lanes>
VORN_SAME_PICTURE_TARGET inline PictureCounts CountPixelsWith(const ComparedImages& images) {
    return images.few != nullptr ? CountPixelsOf<Lanes, true>(images)
                                 : CountPixelsOf<Lanes, false>(images);
}

}  // namespace

}  // namespace vorn::icon::picture
