// The parts of the comparison of a palette image with its true-colour image
// (same_picture.h) that each way of counting shares: the nearest-colour
// test of a palette of a few colours, the counts, and one pixel counted on
// its own (a row's pixels past its last full register, and the plain path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "avx2_target.h"
#include "icon_image.h"
#include "same_picture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::icon::picture {

constexpr uint32_t kVisibleAlpha = 128;

// The colours a palette image of a few can show: its palette's, and the
// black of an index past it.
class FewColours {
  public:
    FewColours(const uint8_t (*colours)[4], size_t entries);

    // Is `shown` within kFewColoursReach of `wanted` and as near to it as
    // the nearest of the colours? The answer for a pair of pixels (as
    // their four bytes are) asked before is kept: a drawing has a few
    // pairs, each in many places. Inline, so that the vector paths ask for
    // a kept answer without a call.
    bool NearestTo(const uint8_t* wanted, const uint8_t* shown) {
        const uint64_t pair = PairOf(wanted, shown);
        const size_t slot = static_cast<size_t>((pair * 0x9E3779B97F4A7C15u) >> (64 - kKeptBits));
        if (m_keptPairs[slot] != pair) {
            m_keptPairs[slot] = pair;
            m_keptNearest[slot] = Nearest(wanted, shown);
        }
        return m_keptNearest[slot];
    }

  private:
    static uint64_t PairOf(const uint8_t* wanted, const uint8_t* shown) {
        uint32_t wantedWord;
        uint32_t shownWord;
        std::memcpy(&wantedWord, wanted, 4);
        std::memcpy(&shownWord, shown, 4);
        // Never 0, which the empty slots hold: the pixel shown has its alpha.
        return uint64_t{shownWord} << 32 | wantedWord;
    }

    bool Nearest(const uint8_t* wanted, const uint8_t* shown) const;

    static constexpr uint32_t kKeptBits = 8;
    uint64_t m_keptPairs[size_t{1} << kKeptBits] = {};
    bool m_keptNearest[size_t{1} << kKeptBits] = {};
    uint32_t m_count = 0;
    uint8_t m_rgb[kFewPaletteColours][3] = {};
#if defined(__SSE2__)
    static constexpr size_t kRegisters = (kFewPaletteColours + 3) / 4;
    __m128i m_redGreen[kRegisters];
    __m128i m_blue[kRegisters];
#endif
};

// What a comparison has counted so far.
struct Tally {
    PictureCounts counts;
    // Whether the last pixel counted fails its colour (a palette of a
    // few): a pixel whose pair is its left neighbour's does as it does.
    bool failing = false;
};

// The two images and how a pixel's colour is judged: by the nearest of
// `few` colours, or within kPaletteStepBound where `few` is null.
struct ComparedImages {
    const uint8_t* palette;
    const uint8_t* trueColour;
    size_t width;
    size_t height;
    FewColours* few;
};

// Counts pixel `i`, with its left and upper neighbours (the pixel itself
// where it has none).
void CountPixel(const ComparedImages& images, size_t i, size_t left, size_t up, Tally& tally);

// Are so many pixels counted as differing already that no count of those
// shown could make the picture the same? (The shown ones are at most all.)
inline bool TooManyDiffer(const Tally& tally, const ComparedImages& images) {
    return uint64_t{tally.counts.differing} * kDifferingShare >
           uint64_t{images.width} * images.height;
}

// The counts of the vector paths, each built where its instruction set is
// (and run only where the processor has it).
#if defined(__SSE2__)
#define VORN_HAS_SSE2_PICTURE 1
PictureCounts CountPicturePixelsSse2(const ComparedImages& images);
#endif
#if defined(VORN_HAS_AVX2_ICON)
PictureCounts CountPicturePixelsAvx2(const ComparedImages& images);
#endif

}  // namespace vorn::icon::picture
