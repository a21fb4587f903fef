/*
 * Counts how many pixels of a palette image fail to match the true-colour image of the same size,
 * and turns the count into a yes or no. The entry points choose a counting loop for the processor,
 * prepare the colour table when the palette is small, and hand both images to that loop.
 * CountPixel judges a single pixel for the plain loop here and for the row ends of the vector
 * loops, so its rules and theirs have to change together. A tally passes through the calls and
 * carries the last colour answer from a pixel to its right neighbour, so a row must be visited
 * from left to right.
 */
#include "same_picture.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "same_picture_parts.h"

namespace vorn::icon {

namespace picture {

namespace {

// The vector loops test the top bit of alpha instead, which is the same question only for a
// threshold of 128.
bool Visible(const uint8_t* pixel) {
    return pixel[3] >= kVisibleAlpha;
}

int64_t Squared(int64_t value) {
    return value * value;
}

// Alpha takes no part. The largest result is 3 * 255 * 255 = 195075, below 2^18.
int64_t SquaredDistance(const uint8_t* a, const uint8_t* b) {
    return Squared(int64_t{a[0]} - b[0]) + Squared(int64_t{a[1]} - b[1]) +
           Squared(int64_t{a[2]} - b[2]);
}

// Does the palette image change between pixel `i` and its neighbour `n`
// (what shows, or its colour) where the true-colour image stays within
// kFlatStep in every channel and its alpha?
bool Raised(const ComparedImages& images, size_t i, size_t n) {
    const uint8_t* p = images.palette + 4 * i;
    const uint8_t* q = images.palette + 4 * n;
    // Two hidden pixels count as unchanged whatever their colour bytes hold, and a pixel compared
    // with itself, as at the image's edges, is unchanged too. Between visible pixels a different
    // alpha alone is a change.
    if (Visible(p) == Visible(q) && (!Visible(p) || std::memcmp(p, q, 4) == 0)) {
        return false;
    }
    for (size_t c = 0; c < 4; ++c) {
        if (std::abs(int{images.trueColour[4 * i + c]} - int{images.trueColour[4 * n + c]}) >
            kFlatStep) {
            return false;
        }
    }
    return true;
}

// Every pixel on its own: the way of a build without SSE2.
PictureCounts CountPicturePixelsPlain(const ComparedImages& images) {
    Tally tally;
    const size_t width = images.width;
    for (size_t y = 0; y < images.height; ++y) {
        // In the first row a pixel becomes its own upper neighbour, which Raised never reports, so
        // nothing is read before the image.
        const size_t above = y > 0 ? width : 0;
        for (size_t x = 0; x < width; ++x) {
            const size_t i = y * width + x;
            CountPixel(images, i, x > 0 ? i - 1 : i, i - above, tally);
        }
        // Asked once a row, at the same point as in the vector loops: stopping elsewhere would
        // give different counts for the same images.
        if (TooManyDiffer(tally, images)) {
            break;
        }
    }
    return tally.counts;
}

}  // namespace

// The caller keeps `entries` to at most 16, so that with the black added below there are at most
// 17 colours. A repeated colour does no harm, since Nearest asks only whether some colour is
// strictly nearer.
FewColours::FewColours(const uint8_t (*colours)[4], size_t entries) {
    for (size_t i = 0; i < entries; ++i) {
        std::memcpy(m_rgb[m_count++], colours[i], 3);
    }
    std::memset(m_rgb[m_count++], 0, 3);
#if defined(__SSE2__)
    // Four colours a register, each lane red and green as 16 bits each, or
    // blue and 0; the last register filled up with the first colour again,
    // which changes no nearest colour.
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

// Ties pass: `shown` is accepted unless another colour is strictly nearer to `wanted`. For a
// wanted grey of 100 and a shown grey of 128 the distance is 3 * 28 * 28 = 2352; a palette grey of
// 96, at 48, makes the answer false.
bool FewColours::Nearest(const uint8_t* wanted, const uint8_t* shown) const {
    const int64_t own = SquaredDistance(shown, wanted);
    if (own > Squared(kFewColoursReach)) {
        return false;
    }
#if defined(__SSE2__)
    // Below kFewColoursReach squared, and each colour's squared distance
    // below 2^18: 32-bit lanes hold them.
    const __m128i ownLanes = _mm_set1_epi32(static_cast<int32_t>(own));
    // Packed as the table is, so that the multiply-add below squares the red and green differences
    // and sums them in one 32-bit lane.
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

void CountPixel(const ComparedImages& images, size_t i, size_t left, size_t up, Tally& tally) {
    const uint8_t* p = images.palette + 4 * i;
    const uint8_t* t = images.trueColour + 4 * i;
    // A pixel hidden in both images enters neither count, and the carried answer is cleared as the
    // vector loops clear it.
    if (!Visible(p) && !Visible(t)) {
        tally.failing = false;
        return;
    }
    ++tally.counts.shown;
    const bool both = Visible(p) && Visible(t);
    bool fails = false;  // its colour
    if (images.few == nullptr) {
        for (size_t c = 0; c < 3 && both; ++c) {
            fails =
                fails || static_cast<uint32_t>(std::abs(int{p[c]} - int{t[c]})) > kPaletteStepBound;
        }
    } else {
        // The table is asked only when the pair of pixels differs from the pair to the left; a run
        // of equal pairs reuses one answer. A row's first pixel has itself as `left` and must ask,
        // or it would take the answer of the row before.
        if (left == i || std::memcmp(p, images.palette + 4 * left, 4) != 0 ||
            std::memcmp(t, images.trueColour + 4 * left, 4) != 0) {
            tally.failing = both && !images.few->NearestTo(t, p);
        }
        fails = tally.failing;
    }
    // One pixel adds at most one, however many of these reasons apply.
    const bool differs = !both || fails || Raised(images, i, left) || Raised(images, i, up);
    tally.counts.differing += differs ? 1u : 0u;
}

}  // namespace picture

namespace {

using CountFunction = PictureCounts (*)(const picture::ComparedImages& images);

// The count of a path, or null where it is not usable.
CountFunction CountOf(PixelPath path) {
    // Checked ahead of the switch, so a function using instructions the processor lacks is never
    // handed out.
    if (!IsUsable(path)) {
        return nullptr;
    }
    switch (path) {
        case PixelPath::kPlain:
            return &picture::CountPicturePixelsPlain;
        case PixelPath::kSse2:
#if defined(VORN_HAS_SSE2_PICTURE)
            return &picture::CountPicturePixelsSse2;
#else
            return nullptr;
#endif
        case PixelPath::kAvx2:
#if defined(VORN_HAS_AVX2_ICON)
            return &picture::CountPicturePixelsAvx2;
#else
            return nullptr;
#endif
    }
    return nullptr;
}

}  // namespace

PictureCounts CountPicturePixels(PixelPath path, const ImageView& palette,
                                 const uint8_t (*colours)[4], size_t entries,
                                 const ImageView& trueColour) {
    const CountFunction count = CountOf(path);
    if (palette.width != trueColour.width || palette.height != trueColour.height ||
        count == nullptr) {
        return PictureCounts();
    }
    // The one added is the black that FewColours appends: 16 entries make 17 and use the
    // nearest-colour rule, 17 entries make 18 and use the step bound.
    const bool few = entries + 1 <= kFewPaletteColours;
    // Kept on the stack only where it is used: some 2.5 KiB of answers.
    std::optional<picture::FewColours> fewColours;
    if (few) {
        fewColours.emplace(colours, entries);
    }
    // The null pointer is what selects the step bound in the counting loops. The table lives on
    // this stack frame, so a counter must not keep the pointer.
    return count({palette.rgba, trueColour.rgba, palette.width, palette.height,
                  few ? &*fewColours : nullptr});
}

bool ShowsQuantizedPicture(const ImageView& palette, const uint8_t (*colours)[4], size_t entries,
                           const ImageView& trueColour) {
    // Needed although CountPicturePixels compares the sizes as well: it answers a mismatch with
    // zero counts, and 0 * 32 <= 0 would read as the same picture.
    if (palette.width != trueColour.width || palette.height != trueColour.height) {
        return false;
    }
    return ShowsSamePicture(
        CountPicturePixels(CurrentPixelPath(), palette, colours, entries, trueColour));
}

}  // namespace vorn::icon
