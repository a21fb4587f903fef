#include "plate.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "avx2_rows.h"
#include "pixel_paths.h"
#include "premultiplied.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::icon {

namespace {

// A pixel at least this opaque is solid.
constexpr uint8_t kSolid = 224;
// Colours within this much (the largest difference of a channel) of the
// plate's are the plate's.
constexpr int32_t kSame = 24;
// An opaque image's background is flooded through colours within this much
// of its own: a white page on a white square shows only by its outline,
// often a light grey, which a flood within kSame would pass.
constexpr int32_t kSameBackground = 8;
// An opaque image's figure is laid on its square: a pixel of its edge mixes
// the figure's colour with the square's, as an antialiased edge (or a soft
// shadow) over nothing would have shown its alpha. A pixel along the
// background whose largest channel differs from the background's by d
// below this is taken as the figure's colour at alpha d / kUnmixReach over
// the background, and un-mixed.
constexpr int32_t kUnmixReach = 128;
// Of the rim, the part that must be the plate's colour, in 64ths.
constexpr uint64_t kUniformRim = 58;
// The same for an opaque image, whose rim is the canvas's edge: a figure
// that meets the edge (a page as tall as its canvas) takes a part of it.
constexpr uint64_t kUniformOpaqueRim = 32;
// Of all alpha, the least the plate must hold and the least it must leave,
// in 64ths.
constexpr uint64_t kLeastPlate = 16;
constexpr uint64_t kLeastDrawing = 4;
// The plate shows on every side of the drawing, by at least this part of
// the plate's width (or height).
constexpr size_t kLeastMarginDivisor = 16;

struct Rgb {
    int32_t r, g, b;
};

// Is `channel` within `same` of the plate's? 1 or 0.
uint64_t Near(uint8_t channel, int32_t plate, int32_t same) {
    return static_cast<uint32_t>(channel - plate + same) <= static_cast<uint32_t>(2 * same) ? 1 : 0;
}

// Is the pixel's colour the plate's, each channel within `same`? 1 or 0.
uint64_t PlateColoured(const uint8_t* pixel, const Rgb& plate, int32_t same = kSame) {
    return Near(pixel[0], plate.r, same) & Near(pixel[1], plate.g, same) &
           Near(pixel[2], plate.b, same);
}

#if defined(__SSE2__)
uint64_t BitsOf(__m128i lanes) {
    return uint64_t{static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(lanes)))};
}
#endif

// The solid pixels of a row (at most 64) as bits.
uint64_t SolidBits(const uint8_t* row, size_t width) {
    uint64_t bits = 0;
    size_t x = 0;
    [[maybe_unused]] const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ICON)
    if (path == PixelPath::kAvx2) {
        x = SolidBitsAvx2(row, width, kSolid, bits);
    }
#endif
#if defined(__SSE2__)
    // Four pixels at a time, each a 32-bit word with alpha in its top byte
    // (x86 is little-endian): solid is at least kSolid << 24, compared as
    // signed once the top bit is flipped.
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i below =
        _mm_set1_epi32(static_cast<int32_t>((uint32_t{kSolid} << 24) - 1) ^ INT32_MIN);
    for (; path != PixelPath::kPlain && x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        bits |= BitsOf(_mm_cmpgt_epi32(_mm_xor_si128(pixels, flip), below)) << x;
    }
#endif
    for (; x < width; ++x) {
        bits |= uint64_t{row[4 * x + 3] >= kSolid} << x;
    }
    return bits;
}

// The pixels of a row (at most 64) that show and have the plate's colour,
// as bits; the row's alpha is added to `total`.
uint64_t PlateColouredBits(const uint8_t* row, size_t width, const Rgb& plate, int32_t within,
                           uint64_t& total) {
    uint64_t bits = 0;
    size_t x = 0;
    [[maybe_unused]] const PixelPath path = CurrentPixelPath();
    [[maybe_unused]] const int32_t bytes = plate.r | plate.g << 8 | plate.b << 16;
#if defined(VORN_HAS_AVX2_ICON)
    if (path == PixelPath::kAvx2) {
        x = PlateColouredBitsAvx2(row, width, static_cast<uint32_t>(bytes), within, bits, total);
    }
#endif
#if defined(__SSE2__)
    // Per byte the difference from the plate's colour (alpha from 0, so
    // alpha itself), less kSame for the colours: a pixel is the plate's when
    // its colour bytes come to 0 and its alpha does not.
    const __m128i colour = _mm_set1_epi32(bytes);
    const __m128i same = _mm_set1_epi32(within | within << 8 | within << 16);
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    __m128i alphas = zero;
    for (; path != PixelPath::kPlain && x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        const __m128i apart =
            _mm_or_si128(_mm_subs_epu8(pixels, colour), _mm_subs_epu8(colour, pixels));
        const __m128i beyond = _mm_subs_epu8(apart, same);
        const __m128i near = _mm_cmpeq_epi32(_mm_and_si128(beyond, colourBytes), zero);
        const __m128i hidden = _mm_cmpeq_epi32(_mm_and_si128(beyond, alphaByte), zero);
        bits |= BitsOf(_mm_andnot_si128(hidden, near)) << x;
        alphas = _mm_add_epi32(alphas, _mm_srli_epi32(pixels, 24));
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), alphas);
    total += uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; x < width; ++x) {
        // Each test as a bit, without a branch.
        const uint8_t* pixel = row + 4 * x;
        total += pixel[3];
        const uint64_t coloured = uint64_t{pixel[3] != 0} & PlateColoured(pixel, plate, within);
        bits |= coloured << x;
    }
    return bits;
}

#if defined(__SSE2__)
// Per pixel of four, all ones where its bit of the low four of `bits` is set.
__m128i LaneMasks(uint64_t bits) {
    const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
    const __m128i spread = _mm_set1_epi32(static_cast<int32_t>(bits & 0xF));
    return _mm_cmpeq_epi32(_mm_and_si128(spread, lanes), lanes);
}
#endif

// A row of the drawing: the pixels of `row` (at most 64), transparent where
// `plate` has their bit, at half their alpha where `edge` has; the alpha
// taken away with the plate.
uint64_t DrawingRow(const uint8_t* row, size_t width, uint64_t plate, uint64_t edge, uint8_t* out) {
    uint64_t removed = 0;
    size_t x = 0;
    [[maybe_unused]] const PixelPath path = CurrentPixelPath();
#if defined(VORN_HAS_AVX2_ICON)
    if (path == PixelPath::kAvx2) {
        x = DrawingRowAvx2(row, width, plate, edge, out, removed);
    }
#endif
#if defined(__SSE2__)
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    __m128i sums = _mm_setzero_si128();
    for (; path != PixelPath::kPlain && x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        const __m128i alpha = _mm_srli_epi32(pixels, 24);
        const __m128i halved = LaneMasks(edge >> x);
        const __m128i gone = LaneMasks(plate >> x);
        sums = _mm_add_epi32(sums, _mm_and_si128(gone, alpha));
        __m128i kept = _mm_or_si128(_mm_and_si128(halved, _mm_srli_epi32(alpha, 1)),
                                    _mm_andnot_si128(halved, alpha));
        kept = _mm_andnot_si128(gone, kept);
        const __m128i drawn =
            _mm_or_si128(_mm_and_si128(pixels, colours), _mm_slli_epi32(kept, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), drawn);
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
    removed += uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; x < width; ++x) {
        std::memcpy(out + 4 * x, row + 4 * x, 3);
        const uint8_t alpha = row[4 * x + 3];
        const bool gone = ((plate >> x) & 1) != 0;
        removed += gone ? alpha : 0;
        out[4 * x + 3] = gone                     ? 0
                         : ((edge >> x) & 1) != 0 ? static_cast<uint8_t>(alpha / 2)
                                                  : alpha;
    }
    return removed;
}

// The pixels of `row` in `edge` (along an opaque image's background,
// `background`), as the drawing `out` holds them, un-mixed from the
// background (kUnmixReach): alpha in proportion to their difference from
// it, the colour moved away from it as much, so that the part of an
// antialiased edge or a shadow that the square's colour makes up is taken
// away again. Pixels at least kUnmixReach from it keep their alpha whole.
void UnmixEdgeRow(const uint8_t* row, size_t width, uint64_t edge, const Rgb& background,
                  uint8_t* out) {
    const int32_t square[3] = {background.r, background.g, background.b};
    for (; edge != 0; edge &= edge - 1) {
        const size_t x = static_cast<size_t>(__builtin_ctzll(edge));
        if (x >= width) {
            break;
        }
        const uint8_t* pixel = row + 4 * x;
        uint8_t* drawn = out + 4 * x;
        int32_t difference = 0;
        for (size_t c = 0; c < 3; ++c) {
            difference = std::max(difference, std::abs(int32_t{pixel[c]} - square[c]));
        }
        if (difference >= kUnmixReach) {
            drawn[3] = pixel[3];
            continue;
        }
        drawn[3] = static_cast<uint8_t>(int32_t{pixel[3]} * difference / kUnmixReach);
        for (size_t c = 0; c < 3 && difference != 0; ++c) {
            const int32_t colour =
                square[c] + (int32_t{pixel[c]} - square[c]) * kUnmixReach / difference;
            drawn[c] = static_cast<uint8_t>(std::clamp(colour, 0, 255));
        }
    }
}

// The side the search works at: larger images are reduced to it first.
constexpr uint32_t kSearchSide = 64;

// The median of each colour channel of the pixels at `places` (the value
// the middle one has when they are sorted), counted by value: first by
// sixteens of values, then within the sixteen that holds it.
Rgb MedianColour(const uint8_t* pixels, const std::vector<uint32_t>& places) {
    uint32_t counts[3][256] = {};
    uint32_t sixteens[3][16] = {};
    for (const uint32_t at : places) {
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t value = pixels[size_t{at} * 4 + c];
            ++counts[c][value];
            ++sixteens[c][value >> 4];
        }
    }
    int32_t median[3] = {};
    for (size_t c = 0; c < 3; ++c) {
        // The middle one has places.size() / 2 before it.
        size_t before = places.size() / 2;
        size_t sixteen = 0;
        while (sixteens[c][sixteen] <= before) {
            before -= sixteens[c][sixteen++];
        }
        size_t value = sixteen * 16;
        while (counts[c][value] <= before) {
            before -= counts[c][value++];
        }
        median[c] = static_cast<int32_t>(value);
    }
    return Rgb{median[0], median[1], median[2]};
}

// Rows of a reduced image as bits, pixel x at bit x.
using RowBits = std::array<uint64_t, kSearchSide>;

// Is every pixel solid, as in an icon laid on a square that fills its
// canvas? Such an image has nothing to align on but its figure against the
// background, which may be a thin margin and meet the figure at the
// canvas's edge: its background is taken away whatever its share of the
// image and its margins, as long as some of it and a drawing are there.
bool IsOpaque(const RowBits& solid, size_t width, size_t height) {
    const uint64_t full = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    for (size_t y = 0; y < height; ++y) {
        if (solid[y] != full) {
            return false;
        }
    }
    return true;
}

int LowestBit(uint64_t bits) {
    return __builtin_ctzll(bits);
}

int HighestBit(uint64_t bits) {
    return 63 - __builtin_clzll(bits);
}

// The bits of `within` connected along the row to a bit of `seeds` (which
// lie within it). Towards higher bits: adding the seeds carries through the
// rest of each run and so flips it. Towards lower bits: spread by 1, 2, 4,
// ... places through runs of `within` long enough to carry them.
uint64_t SpreadAlongRow(uint64_t seeds, uint64_t within) {
    const uint64_t up = (((within + seeds) ^ within) | seeds) & within;
    uint64_t down = seeds;
    uint64_t through = within;
    for (unsigned step = 1; step < 64; step *= 2) {
        down |= through & (down >> step);
        through &= through >> step;
    }
    return up | down;
}

// Spreads `reached` (within `within`) to all of `within` it connects to
// through the four neighbours of each pixel: along each row, then to the
// rows below and above, until nothing more is reached. A row is spread
// again only when its neighbours reach into it.
void Spread(RowBits& reached, const RowBits& within, size_t height) {
    for (size_t y = 0; y < height; ++y) {
        reached[y] = SpreadAlongRow(reached[y], within[y]);
    }
    bool grown = true;
    while (grown) {
        grown = false;
        auto visit = [&](size_t y, uint64_t neighbour) {
            const uint64_t fresh = neighbour & within[y] & ~reached[y];
            if (fresh != 0) {
                reached[y] = SpreadAlongRow(reached[y] | fresh, within[y]);
                grown = true;
            }
        };
        for (size_t y = 1; y < height; ++y) {
            visit(y, reached[y - 1]);
        }
        for (size_t y = height - 1; y-- > 0;) {
            visit(y, reached[y + 1]);
        }
    }
}

// The box of the bits set in any row: left, right, top, bottom (inclusive);
// nothing when none is.
struct Box {
    int left = 64, right = -1, top = 0, bottom = -1;
};

Box BoxOf(const RowBits& rows, size_t height) {
    Box box;
    uint64_t any = 0;
    for (size_t y = 0; y < height; ++y) {
        if (rows[y] != 0) {
            box.top = box.bottom < 0 ? static_cast<int>(y) : box.top;
            box.bottom = static_cast<int>(y);
            any |= rows[y];
        }
    }
    if (any != 0) {
        box.left = LowestBit(any);
        box.right = HighestBit(any);
    }
    return box;
}

// Adds a row of `width` pixels to the sums of the blocks of `factor` pixels
// along it: red, green and blue times alpha, and alpha.
void AddToBlocks(const uint8_t* row, uint32_t width, uint32_t factor, uint32_t (*sums)[4]) {
    uint32_t x = 0;
    uint32_t block = 0;
    uint32_t left = factor;  // pixels until the next block
#if defined(__SSE2__)
    if (CurrentPixelPath() != PixelPath::kPlain) {
        struct FourPixels {
            __m128i sums[4];
        };
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = zero;
        auto flush = [&] {
            __m128i* at = reinterpret_cast<__m128i*>(sums[block]);
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), sum));
            sum = zero;
        };
        auto four = [&](uint32_t at) {
            const PremultipliedPairs pairs = Premultiplied(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * size_t{at})));
            return FourPixels{
                {_mm_unpacklo_epi16(pairs.first, zero), _mm_unpackhi_epi16(pairs.first, zero),
                 _mm_unpacklo_epi16(pairs.second, zero), _mm_unpackhi_epi16(pairs.second, zero)}};
        };
        if (factor % 4 == 0) {
            // Four pixels of one block at a time, factor / 4 fours a block.
            for (uint32_t fours = 0; x + 4 <= width; x += 4) {
                const FourPixels each = four(x);
                __m128i* at = reinterpret_cast<__m128i*>(sums[block]);
                const __m128i pixels = _mm_add_epi32(_mm_add_epi32(each.sums[0], each.sums[1]),
                                                     _mm_add_epi32(each.sums[2], each.sums[3]));
                _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), pixels));
                if (++fours == factor / 4) {
                    ++block;
                    fours = 0;
                }
            }
            left = factor - x % factor;
        }
        for (; x + 4 <= width; x += 4) {
            const FourPixels each = four(x);
            for (const __m128i& pixel : each.sums) {
                // Summed in a register until the block ends.
                sum = _mm_add_epi32(sum, pixel);
                if (--left == 0) {
                    flush();
                    ++block;
                    left = factor;
                }
            }
        }
        // A block begun and not ended.
        if (left != factor) {
            flush();
        }
    }
#endif
    for (; x < width; ++x) {
        const uint8_t* pixel = row + 4 * size_t{x};
        uint32_t* at = sums[block];
        at[0] += uint32_t{pixel[0]} * pixel[3];
        at[1] += uint32_t{pixel[1]} * pixel[3];
        at[2] += uint32_t{pixel[2]} * pixel[3];
        at[3] += pixel[3];
        if (--left == 0) {
            ++block;
            left = factor;
        }
    }
}

}  // namespace

// The image reduced by a whole factor so that no side exceeds kSearchSide:
// each pixel the average of a block (colours weighted by alpha); blocks cut
// by the image's edge average the pixels they have. The image itself when
// it is small enough.
ImageView PlateSearch::Reduced(const ImageView& image) {
    const uint32_t longer = std::max(image.width, image.height);
    const uint32_t factor = (longer + kSearchSide - 1) / kSearchSide;
    if (factor <= 1) {
        return image;
    }
    const uint32_t width = (image.width + factor - 1) / factor;
    const uint32_t height = (image.height + factor - 1) / factor;
    m_reduced.assign(size_t{width} * height * 4, 0);
    // Per block of the current row of blocks: red, green and blue times
    // alpha, and alpha. A block has at most 16 x 16 pixels (sides are at
    // most 1024), so 32 bits hold them.
    uint32_t sums[kSearchSide][4];
    for (uint32_t by = 0; by < height; ++by) {
        std::fill(&sums[0][0], &sums[0][0] + sizeof sums / sizeof sums[0][0], 0u);
        const uint32_t rowEnd = std::min(image.height, (by + 1) * factor);
        for (uint32_t y = by * factor; y < rowEnd; ++y) {
            AddToBlocks(image.rgba + size_t{y} * image.width * 4, image.width, factor, sums);
        }
        for (uint32_t bx = 0; bx < width; ++bx) {
            const uint32_t* block = sums[bx];
            const uint32_t pixels =
                (std::min(image.width, (bx + 1) * factor) - bx * factor) * (rowEnd - by * factor);
            uint8_t* pixel = &m_reduced[(size_t{by} * width + bx) * 4];
            const uint32_t a = block[3];
            if (a != 0) {
                for (size_t c = 0; c < 3; ++c) {
                    pixel[c] = static_cast<uint8_t>((block[c] + a / 2) / a);
                }
            }
            pixel[3] = static_cast<uint8_t>((a + pixels / 2) / pixels);
        }
    }
    return ImageView(width, height, m_reduced.data());
}

namespace {

// The drawing of the image `pixels` with `gone` made transparent (a plate,
// or an opaque image's background), in `out`: the pixels along what is gone
// keep half their alpha, as an antialiased edge over nothing would show
// through, or, along an opaque image's background, what the background makes
// of them is taken away (UnmixEdgeRow). Gives the alpha taken away.
uint64_t DrawWithout(const uint8_t* pixels, size_t width, size_t height, const RowBits& gone,
                     bool opaque, const Rgb& background, std::vector<uint8_t>& out) {
    out.resize(width * height * 4);
    uint64_t removed = 0;
    for (size_t y = 0; y < height; ++y) {
        const uint64_t beside = (gone[y] << 1) | (gone[y] >> 1) | (y > 0 ? gone[y - 1] : 0) |
                                (y + 1 < height ? gone[y + 1] : 0);
        const uint8_t* row = pixels + y * width * 4;
        removed += DrawingRow(row, width, gone[y], beside & ~gone[y], &out[y * width * 4]);
        if (opaque) {
            UnmixEdgeRow(row, width, beside & ~gone[y], background, &out[y * width * 4]);
        }
    }
    return removed;
}

}  // namespace

std::optional<ImageView> PlateSearch::Without(const ImageView& image) {
    m_opened.clear();
    const std::optional<ImageView> drawing = Find(image);
    if (!drawing) {
        m_opened.clear();
    }
    return drawing;
}

std::optional<ImageView> PlateSearch::Find(const ImageView& original) {
    const ImageView image = Reduced(original);
    const size_t width = image.width;
    const size_t height = image.height;
    const uint8_t* pixels = image.rgba;

    // Reduced, no side exceeds kSearchSide, so a row's pixels fit 64 bits.
    RowBits solid{};
    for (size_t y = 0; y < height; ++y) {
        solid[y] = SolidBits(pixels + y * width * 4, width);
    }
    // The rim: the first and last solid pixel of every row and column (a
    // pixel may be counted more than once). A column's first solid pixel
    // is where it turns up in no row above, its last likewise from below.
    std::vector<uint32_t>& rim = m_rim;
    rim.clear();
    RowBits rimBits{};
    auto add = [&](size_t x, size_t y) {
        rim.push_back(static_cast<uint32_t>(y * width + x));
        rimBits[y] |= uint64_t{1} << x;
    };
    for (size_t y = 0; y < height; ++y) {
        if (solid[y] != 0) {
            add(static_cast<size_t>(LowestBit(solid[y])), y);
            add(static_cast<size_t>(HighestBit(solid[y])), y);
        }
    }
    for (const bool downwards : {true, false}) {
        uint64_t seen = 0;
        for (size_t i = 0; i < height; ++i) {
            const size_t y = downwards ? i : height - 1 - i;
            for (uint64_t fresh = solid[y] & ~seen; fresh != 0; fresh &= fresh - 1) {
                add(static_cast<size_t>(LowestBit(fresh)), y);
            }
            seen |= solid[y];
        }
    }
    if (rim.empty()) {
        return std::nullopt;
    }
    const Rgb plate = MedianColour(pixels, rim);
    const size_t uniform =
        static_cast<size_t>(std::count_if(rim.begin(), rim.end(), [&](size_t at) {
            return PlateColoured(&pixels[at * 4], plate) != 0;
        }));
    const bool opaque = IsOpaque(solid, width, height);
    if (uint64_t{uniform} * 64 <
        uint64_t{rim.size()} * (opaque ? kUniformOpaqueRim : kUniformRim)) {
        return std::nullopt;
    }

    // Spread from the rim through the plate's colour, from each pixel to its
    // four neighbours; what is reached is the plate and becomes transparent.
    RowBits plateColoured{};
    RowBits reached{};
    uint64_t total = 0;
    for (size_t y = 0; y < height; ++y) {
        plateColoured[y] = PlateColouredBits(pixels + y * width * 4, width, plate,
                                             opaque ? kSameBackground : kSame, total);
        reached[y] = rimBits[y] & plateColoured[y];
    }
    Spread(reached, plateColoured, height);

    // The drawing, its pixels along the plate as they would show over
    // nothing (DrawWithout).
    const uint64_t removed = DrawWithout(pixels, width, height, reached, opaque, plate, m_drawing);
    if ((total - removed) * 64 < total * kLeastDrawing) {
        return std::nullopt;
    }
    if (opaque) {
        // The pieces of the background the figure encloses, which the flood
        // from the edges does not reach: the space between a note's stems,
        // within a ring or a handle, behind a soft shadow. A white page's
        // body on a white square is such a piece too, so the figure is
        // compared both with them and without them (Opened).
        bool enclosed = false;
        for (size_t y = 0; y < height; ++y) {
            enclosed = enclosed || (plateColoured[y] & ~reached[y]) != 0;
        }
        if (enclosed) {
            const uint64_t gone =
                DrawWithout(pixels, width, height, plateColoured, true, plate, m_opened);
            if ((total - gone) * 64 < total * kLeastDrawing) {
                m_opened.clear();
            }
        }
        m_openedWidth = static_cast<uint32_t>(width);
        m_openedHeight = static_cast<uint32_t>(height);
    }
    const ImageView drawn(image.width, image.height, m_drawing.data());
    if (removed * 64 < total * kLeastPlate) {
        return opaque && removed != 0 ? std::optional<ImageView>(drawn) : std::nullopt;
    }
    // The plate shows on every side of what is left of the drawing (its
    // solid pixels not reached), by a part of the plate's size; the plate
    // spans what its rim does, which is every solid pixel.
    RowBits left{};
    for (size_t y = 0; y < height; ++y) {
        left[y] = solid[y] & ~reached[y];
    }
    const Box plateBox = BoxOf(solid, height);
    const Box drawing = BoxOf(left, height);
    const int across = (plateBox.right - plateBox.left + 1) / static_cast<int>(kLeastMarginDivisor);
    const int down = (plateBox.bottom - plateBox.top + 1) / static_cast<int>(kLeastMarginDivisor);
    if (drawing.left > drawing.right || drawing.left < plateBox.left + across ||
        drawing.right + across > plateBox.right || drawing.top < plateBox.top + down ||
        drawing.bottom + down > plateBox.bottom) {
        return opaque ? std::optional<ImageView>(drawn) : std::nullopt;
    }
    return drawn;
}

std::optional<ImageView> PlateSearch::Opened() const {
    if (m_opened.empty()) {
        return std::nullopt;
    }
    return ImageView(m_openedWidth, m_openedHeight, m_opened.data());
}

std::optional<Image> WithoutPlate(const ImageView& image) {
    PlateSearch search;
    const std::optional<ImageView> drawing = search.Without(image);
    if (!drawing) {
        return std::nullopt;
    }
    return CopyOf(*drawing);
}

}  // namespace vorn::icon
