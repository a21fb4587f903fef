#include "same_picture.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::icon {

namespace {

constexpr uint32_t kVisibleAlpha = 128;

bool Visible(const uint8_t* pixel) {
    return pixel[3] >= kVisibleAlpha;
}

int64_t Squared(int64_t value) {
    return value * value;
}

int64_t SquaredDistance(const uint8_t* a, const uint8_t* b) {
    return Squared(int64_t{a[0]} - b[0]) + Squared(int64_t{a[1]} - b[1]) +
           Squared(int64_t{a[2]} - b[2]);
}

// The colours a palette image of a few can show: its palette's, and the
// black of an index past it.
class FewColours {
  public:
    FewColours(const uint8_t (*colours)[4], size_t entries) {
        for (size_t i = 0; i < entries; ++i) {
            std::memcpy(m_rgb[m_count++], colours[i], 3);
        }
        std::memset(m_rgb[m_count++], 0, 3);
#if defined(__SSE2__)
        // Four colours a register, each lane red and green as 16 bits each,
        // or blue and 0; the last register filled up with the first colour
        // again, which changes no nearest colour.
        for (size_t r = 0; r < kRegisters; ++r) {
            int32_t redGreen[4];
            int32_t blue[4];
            for (size_t k = 0; k < 4; ++k) {
                const size_t j = 4 * r + k < m_count ? 4 * r + k : 0;
                redGreen[k] = int32_t{m_rgb[j][0]} | int32_t{m_rgb[j][1]} << 16;
                blue[k] = m_rgb[j][2];
            }
            m_redGreen[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(redGreen));
            m_blue[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue));
        }
#endif
    }

    // Is `shown` within kFewColoursReach of `wanted` and as near to it as
    // the nearest of the colours? The answer for a pair of pixels (as
    // their four bytes are) asked before is kept: a drawing has a few
    // pairs, each in many places.
    bool NearestTo(const uint8_t* wanted, const uint8_t* shown) {
        uint32_t wantedWord;
        uint32_t shownWord;
        std::memcpy(&wantedWord, wanted, 4);
        std::memcpy(&shownWord, shown, 4);
        // Never 0: the pixel shown has its alpha.
        const uint64_t pair = uint64_t{shownWord} << 32 | wantedWord;
        const size_t slot = static_cast<size_t>((pair * 0x9E3779B97F4A7C15u) >> (64 - kKeptBits));
        if (m_keptPairs[slot] != pair) {
            m_keptPairs[slot] = pair;
            m_keptNearest[slot] = Nearest(wanted, shown);
        }
        return m_keptNearest[slot];
    }

  private:
    bool Nearest(const uint8_t* wanted, const uint8_t* shown) const {
        const int64_t own = SquaredDistance(shown, wanted);
        if (own > Squared(kFewColoursReach)) {
            return false;
        }
#if defined(__SSE2__)
        // Below kFewColoursReach squared, and each colour's squared distance
        // below 2^18: 32-bit lanes hold them.
        const __m128i ownLanes = _mm_set1_epi32(static_cast<int32_t>(own));
        const __m128i redGreen = _mm_set1_epi32(int32_t{wanted[0]} | int32_t{wanted[1]} << 16);
        const __m128i blue = _mm_set1_epi32(wanted[2]);
        __m128i nearer = _mm_setzero_si128();
        for (size_t r = 0; r < kRegisters; ++r) {
            const __m128i rg = _mm_sub_epi16(m_redGreen[r], redGreen);
            const __m128i b = _mm_sub_epi16(m_blue[r], blue);
            const __m128i distance = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(b, b));
            nearer = _mm_or_si128(nearer, _mm_cmplt_epi32(distance, ownLanes));
        }
        return _mm_movemask_epi8(nearer) == 0;
#else
        for (uint32_t j = 0; j < m_count; ++j) {
            if (SquaredDistance(m_rgb[j], wanted) < own) {
                return false;
            }
        }
        return true;
#endif
    }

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

// Counts the pixels of the two images: those visible in either, and of
// those the ones that differ (see kDifferingShare), each pixel visible in
// both judged by the nearest of `few` colours when there are few, within
// kPaletteStepBound otherwise.
class Comparison {
  public:
    Comparison(const ImageView& palette, const ImageView& trueColour, FewColours* few)
        : m_palette(palette.rgba), m_true(trueColour.rgba), m_few(few) {}

    // Pixel `i`, with its left and upper neighbours (the pixel itself where
    // it has none).
    void One(size_t i, size_t left, size_t up) {
        const uint8_t* p = m_palette + 4 * i;
        const uint8_t* t = m_true + 4 * i;
        if (!Visible(p) && !Visible(t)) {
            m_failing = false;
            return;
        }
        ++m_shown;
        const bool both = Visible(p) && Visible(t);
        bool fails = false;  // its colour
        if (m_few == nullptr) {
            for (size_t c = 0; c < 3 && both; ++c) {
                fails = fails ||
                        static_cast<uint32_t>(std::abs(int{p[c]} - int{t[c]})) > kPaletteStepBound;
            }
        } else {
            if (left == i || std::memcmp(p, m_palette + 4 * left, 4) != 0 ||
                std::memcmp(t, m_true + 4 * left, 4) != 0) {
                m_failing = both && !m_few->NearestTo(t, p);
            }
            fails = m_failing;
        }
        m_differing += !both || fails || Raised(i, left) || Raised(i, up) ? 1u : 0u;
    }

#if defined(__SSE2__)
    // Pixels `i` to `i` + 3 of a row, `above` pixels below the row above (0
    // on the first row); `first` when `i` starts the row. What it counts is
    // added to `shown` and `differing`, a lane each (kept apart from the
    // object, which the compiler could not keep in registers: the pixels'
    // bytes may alias it).
    void Four(size_t i, size_t above, bool first, __m128i& shown, __m128i& differing);
    // Adds the lanes' counts.
    void AddLanes(__m128i shown, __m128i differing) {
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), shown);
        m_shown += lanes[0] + lanes[1] + lanes[2] + lanes[3];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), differing);
        m_differing += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
#endif

    bool Same() const {
        return uint64_t{m_differing} * kDifferingShare <= m_shown;
    }

  private:
    // Does the palette image change between pixel `i` and its neighbour `n`
    // (what shows, or its colour) where the true-colour image stays within
    // kFlatStep in every channel and its alpha?
    bool Raised(size_t i, size_t n) const {
        const uint8_t* p = m_palette + 4 * i;
        const uint8_t* q = m_palette + 4 * n;
        if (Visible(p) == Visible(q) && (!Visible(p) || std::memcmp(p, q, 4) == 0)) {
            return false;
        }
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(int{m_true[4 * i + c]} - int{m_true[4 * n + c]}) > kFlatStep) {
                return false;
            }
        }
        return true;
    }

    const uint8_t* m_palette;
    const uint8_t* m_true;
    FewColours* m_few;
    uint32_t m_shown = 0;      // visible in either
    uint32_t m_differing = 0;  // of those, not the same picture's
    // Whether the last pixel looked at fails its colour: a pixel whose pair
    // is its left neighbour's does as it does.
    bool m_failing = false;
};

#if defined(__SSE2__)
// The lanes of bits 0 to 3 of the index all ones, the others 0.
alignas(16) const __m128i kLaneMasks[16] = {
    _mm_set_epi32(0, 0, 0, 0),    _mm_set_epi32(0, 0, 0, -1),   _mm_set_epi32(0, 0, -1, 0),
    _mm_set_epi32(0, 0, -1, -1),  _mm_set_epi32(0, -1, 0, 0),   _mm_set_epi32(0, -1, 0, -1),
    _mm_set_epi32(0, -1, -1, 0),  _mm_set_epi32(0, -1, -1, -1), _mm_set_epi32(-1, 0, 0, 0),
    _mm_set_epi32(-1, 0, 0, -1),  _mm_set_epi32(-1, 0, -1, 0),  _mm_set_epi32(-1, 0, -1, -1),
    _mm_set_epi32(-1, -1, 0, 0),  _mm_set_epi32(-1, -1, 0, -1), _mm_set_epi32(-1, -1, -1, 0),
    _mm_set_epi32(-1, -1, -1, -1)};

void Comparison::Four(size_t i, size_t above, bool first, __m128i& shownLanes,
                      __m128i& differingLanes) {
    auto load = [](const uint8_t* rgba, size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * at));
    };
    auto apart = [](__m128i a, __m128i b) {
        return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    };
    // The alpha's high bit is the sign of each pixel's 32-bit word.
    auto shown = [](__m128i pixels) { return _mm_srai_epi32(pixels, 31); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstLane = _mm_set_epi32(0, 0, 0, -1);
    const __m128i p = load(m_palette, i);
    const __m128i t = load(m_true, i);
    const __m128i shownP = shown(p);
    const __m128i shownT = shown(t);
    const __m128i both = _mm_and_si128(shownP, shownT);
    const __m128i either = _mm_or_si128(shownP, shownT);
    // The left neighbours: the pixels one before, but the row's first
    // pixel's, which is itself.
    auto left = [&](const uint8_t* rgba, __m128i pixels) {
        if (!first) {
            return load(rgba, i - 1);
        }
        return _mm_or_si128(_mm_slli_si128(pixels, 4), _mm_and_si128(pixels, firstLane));
    };
    const __m128i flat = _mm_set1_epi8(static_cast<char>(kFlatStep));
    __m128i differing = _mm_xor_si128(shownP, shownT);
    __m128i fresh = zero;
    for (const bool leftward : {true, false}) {
        const __m128i q = leftward ? left(m_palette, p) : load(m_palette, i - above);
        const __m128i u = leftward ? left(m_true, t) : load(m_true, i - above);
        const __m128i shownQ = shown(q);
        const __m128i sameP = _mm_cmpeq_epi32(p, q);
        const __m128i changed = _mm_or_si128(
            _mm_xor_si128(shownP, shownQ), _mm_andnot_si128(sameP, _mm_and_si128(shownP, shownQ)));
        const __m128i stays = _mm_cmpeq_epi32(_mm_subs_epu8(apart(t, u), flat), zero);
        differing = _mm_or_si128(differing, _mm_and_si128(changed, stays));
        if (leftward && m_few != nullptr) {
            fresh = _mm_andnot_si128(_mm_and_si128(sameP, _mm_cmpeq_epi32(t, u)),
                                     _mm_cmpeq_epi32(zero, zero));
        }
    }
    __m128i fails;
    if (m_few == nullptr) {
        const __m128i step =
            _mm_set1_epi32(static_cast<int32_t>(0xFF000000u | kPaletteStepBound * 0x010101u));
        fails = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_subs_epu8(apart(p, t), step), zero), both);
    } else {
        if (first) {
            fresh = _mm_or_si128(fresh, firstLane);
        }
        const int freshBits = _mm_movemask_ps(_mm_castsi128_ps(fresh));
        if (freshBits == 0) {
            fails = m_failing ? _mm_cmpeq_epi32(zero, zero) : zero;
        } else {
            const int bothBits = _mm_movemask_ps(_mm_castsi128_ps(both));
            uint32_t failing = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                if ((freshBits >> k) & 1) {
                    m_failing = ((bothBits >> k) & 1) != 0 &&
                                !m_few->NearestTo(m_true + 4 * (i + k), m_palette + 4 * (i + k));
                }
                failing |= (m_failing ? 1u : 0u) << k;
            }
            // Lanes from bits through a table: four lanes stored apart and
            // loaded at once would wait on the stores.
            fails = _mm_load_si128(&kLaneMasks[failing]);
        }
    }
    // A lane's count goes up by one where its mask is all ones (-1).
    shownLanes = _mm_sub_epi32(shownLanes, either);
    differingLanes =
        _mm_sub_epi32(differingLanes, _mm_and_si128(_mm_or_si128(differing, fails), either));
}
#endif

// Compares the images, as ShowsQuantizedPicture; `few` the palette's
// colours when they are few, or null.
bool Compare(const ImageView& palette, const ImageView& trueColour, FewColours* few) {
    Comparison comparison(palette, trueColour, few);
    const size_t width = palette.width;
    for (size_t y = 0; y < palette.height; ++y) {
        const size_t above = y > 0 ? width : 0;
        const size_t row = y * width;
        size_t x = 0;
#if defined(__SSE2__)
        __m128i shown = _mm_setzero_si128();
        __m128i differing = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) {
            comparison.Four(row + x, above, x == 0, shown, differing);
        }
        comparison.AddLanes(shown, differing);
#endif
        for (; x < width; ++x) {
            const size_t i = row + x;
            comparison.One(i, x > 0 ? i - 1 : i, i - above);
        }
    }
    return comparison.Same();
}

}  // namespace

bool ShowsQuantizedPicture(const ImageView& palette, const uint8_t (*colours)[4], size_t entries,
                           const ImageView& trueColour) {
    if (palette.width != trueColour.width || palette.height != trueColour.height) {
        return false;
    }
    if (entries + 1 > kFewPaletteColours) {
        return Compare(palette, trueColour, nullptr);
    }
    FewColours few(colours, entries);
    return Compare(palette, trueColour, &few);
}

}  // namespace vorn::icon
