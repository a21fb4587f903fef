#include "icon_alignment.h"

#include <algorithm>

#include "avx2_rows.h"
#include "pixel_paths.h"
#include "small_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::icon {

namespace {

// The part of the alpha mass cut off at each end of an axis: 1 / 64.
constexpr uint64_t kTrimShift = 6;
// The margin added on each side of the square: 1 / 32 of its side.
constexpr int64_t kMarginDivisor = 32;
// The line at the edge where a drawing is cut off holds at least this part
// of the fullest line's alpha: 1 / 8 (1 / 4 and 1 / 2 matched fewer
// renderings of the real themes, any alpha at all one false alarm more).
constexpr uint64_t kCutEdgeDivisor = 8;

// Rounded towards minus infinity, for positions left of the image.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// Where the mass along an axis (`masses`, `count` of them) passes `target`
// from the start, in 64ths of a pixel: inside the pixel that passes it, as
// far as the part of its mass still needed.
int64_t Lower(const uint32_t* masses, size_t count, uint64_t target) {
    uint64_t passed = 0;
    for (size_t i = 0; i < count; ++i) {
        if (passed + masses[i] > target) {
            const uint64_t part = (target - passed) * kSubpixels / masses[i];
            return static_cast<int64_t>(i) * kSubpixels + static_cast<int64_t>(part);
        }
        passed += masses[i];
    }
    return 0;
}

// The same from the end: where `target` of the mass is left.
int64_t Upper(const uint32_t* masses, size_t count, uint64_t target) {
    uint64_t passed = 0;
    for (size_t i = count; i-- > 0;) {
        if (passed + masses[i] > target) {
            const uint64_t part = (target - passed) * kSubpixels / masses[i];
            return static_cast<int64_t>(i + 1) * kSubpixels - static_cast<int64_t>(part);
        }
        passed += masses[i];
    }
    return static_cast<int64_t>(count) * kSubpixels;
}

}  // namespace

namespace {

// The box of the visible part, in 64ths of a pixel.
struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// The alpha of each column and each row, at most kMaxIconSide pixels of
// alpha 255 each; the sum of all of it.
uint64_t SumAlpha(const ImageView& image, uint32_t* columns, uint32_t* rows) {
    std::fill_n(columns, image.width, 0u);
    uint64_t total = 0;
    [[maybe_unused]] const PixelPath path = CurrentPixelPath();
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* pixels = image.rgba + size_t{y} * image.width * 4;
        uint32_t row = 0;
        uint32_t x = 0;
#if defined(VORN_HAS_AVX2_ICON)
        if (path == PixelPath::kAvx2) {
            x = static_cast<uint32_t>(SumAlphaAvx2(pixels, image.width, columns, row));
        }
#endif
#if defined(__SSE2__)
        // Four pixels at a time: alpha is the top byte of each (x86 is
        // little-endian).
        __m128i sums = _mm_setzero_si128();
        for (; path != PixelPath::kPlain && x + 4 <= image.width; x += 4) {
            const __m128i alpha = _mm_srli_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * size_t{x})), 24);
            __m128i* column = reinterpret_cast<__m128i*>(&columns[x]);
            _mm_storeu_si128(column, _mm_add_epi32(_mm_loadu_si128(column), alpha));
            sums = _mm_add_epi32(sums, alpha);
        }
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
        row += lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
        for (; x < image.width; ++x) {
            const uint8_t alpha = pixels[4 * size_t{x} + 3];
            columns[x] += alpha;
            row += alpha;
        }
        rows[y] = row;
        total += row;
    }
    return total;
}

// The visible part by alpha mass; the whole image when nothing shows.
Box BoxOf(const ImageView& image, const uint32_t* columns, const uint32_t* rows, uint64_t total) {
    Box box{0, 0, int64_t{image.width} * kSubpixels, int64_t{image.height} * kSubpixels};
    if (total != 0) {
        const uint64_t trim = total >> kTrimShift;
        box.left = Lower(columns, image.width, trim);
        box.right = Upper(columns, image.width, trim);
        box.top = Lower(rows, image.height, trim);
        box.bottom = Upper(rows, image.height, trim);
    }
    return box;
}

Square SquareAround(const Box& box) {
    const int64_t longer = std::max<int64_t>({box.right - box.left, box.bottom - box.top, 1});
    Square square;
    square.side = longer + 2 * (longer / kMarginDivisor);
    square.left = FloorDiv(box.left + box.right - square.side, 2);
    square.top = FloorDiv(box.top + box.bottom - square.side, 2);
    return square;
}

// Which end of an axis the drawing is cut off at: +1 the end, -1 the start,
// 0 neither. It is cut off where the line at that edge holds at least
// 1 / kCutEdgeDivisor of the fullest line's alpha while the line at the
// other edge holds none. A drawing that fills its canvas on both ends, or
// leaves a margin on both, is as it was drawn.
int CutEnd(const uint32_t* masses, size_t count) {
    if (count < 2) {
        return 0;
    }
    const uint64_t fullest = *std::max_element(masses, masses + count);
    const auto reaches = [&](uint32_t mass) { return uint64_t{mass} * kCutEdgeDivisor >= fullest; };
    if (reaches(masses[count - 1]) && masses[0] == 0) {
        return 1;
    }
    if (reaches(masses[0]) && masses[count - 1] == 0) {
        return -1;
    }
    return 0;
}

// Does exactly one edge line of the axis hold alpha (a cheap look before
// the alpha of every line is summed)?
bool OneEdgeShows(uint32_t first, uint32_t last) {
    return (first == 0) != (last == 0);
}

}  // namespace

Square VisibleSquare(const ImageView& image) {
    // Up to 256 columns and rows on the stack.
    SmallBuffer<uint32_t, 256> columnSums(image.width);
    SmallBuffer<uint32_t, 256> rowSums(image.height);
    const uint64_t total = SumAlpha(image, columnSums.Data(), rowSums.Data());
    return SquareAround(BoxOf(image, columnSums.Data(), rowSums.Data(), total));
}

CutOffSquares EdgeCutSquares(const ImageView& image) {
    CutOffSquares cut;
    if (image.width > kMaxCutSide || image.height > kMaxCutSide) {
        return cut;
    }
    // The alpha of the edge lines first: nearly every image shows on both
    // ends of each axis or on neither.
    const auto alphaAt = [&](uint32_t x, uint32_t y) {
        return uint32_t{image.rgba[(size_t{y} * image.width + x) * 4 + 3]};
    };
    uint32_t edges[4] = {0, 0, 0, 0};  // left, right, top, bottom
    for (uint32_t y = 0; y < image.height; ++y) {
        edges[0] += alphaAt(0, y);
        edges[1] += alphaAt(image.width - 1, y);
    }
    for (uint32_t x = 0; x < image.width; ++x) {
        edges[2] += alphaAt(x, 0);
        edges[3] += alphaAt(x, image.height - 1);
    }
    if (!OneEdgeShows(edges[0], edges[1]) && !OneEdgeShows(edges[2], edges[3])) {
        return cut;
    }
    uint32_t columns[kMaxCutSide];
    uint32_t rows[kMaxCutSide];
    const uint64_t total = SumAlpha(image, columns, rows);
    if (total == 0) {
        return cut;
    }
    const int alongX = CutEnd(columns, image.width);
    const int alongY = CutEnd(rows, image.height);
    const Box box = BoxOf(image, columns, rows, total);
    // Every widening of the cut axes by 0 to kMaxCutPixels but none at all.
    const int64_t widestX = alongX != 0 ? kMaxCutPixels : 0;
    const int64_t widestY = alongY != 0 ? kMaxCutPixels : 0;
    for (int64_t x = 0; x <= widestX; ++x) {
        for (int64_t y = 0; y <= widestY; ++y) {
            if (x == 0 && y == 0) {
                continue;
            }
            Box widened = box;
            (alongX > 0 ? widened.right : widened.left) += alongX * x * kSubpixels;
            (alongY > 0 ? widened.bottom : widened.top) += alongY * y * kSubpixels;
            cut.squares[cut.count++] = SquareAround(widened);
        }
    }
    return cut;
}

}  // namespace vorn::icon
