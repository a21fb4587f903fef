#include "icon_alignment.h"

#include <algorithm>

namespace vorn::icon {

namespace {

// The part of the alpha mass cut off at each end of an axis: 1 / 64.
constexpr uint64_t kTrimShift = 6;
// The margin added on each side of the square: 1 / 32 of its side.
constexpr int64_t kMarginDivisor = 32;

// Rounded towards minus infinity, for positions left of the image.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// Rounded to the nearest, halves away from zero.
int64_t RoundDiv(int64_t value, int64_t divisor) {
    return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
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

// A pixel's span in the units cells are placed in: a pixel spans
// kSubpixels * kCells units, a cell a square's side.
constexpr int64_t kPixelSpan = kSubpixels * static_cast<int64_t>(kCells);

// Where the edges between cells (kCells + 1 of them, the square's own
// included) fall along an axis: `rest` units into pixel `index`. An edge
// before the image is at the start of pixel 0, one past it at the start of
// pixel `length`.
struct Edge {
    uint32_t index;
    uint32_t rest;
};
using Edges = std::array<Edge, kCells + 1>;

Edges EdgesAlong(int64_t start, int64_t side, uint32_t length) {
    const int64_t origin = start * static_cast<int64_t>(kCells);
    const int64_t end = int64_t{length} * kPixelSpan;
    Edges edges{};
    for (size_t k = 0; k <= kCells; ++k) {
        const int64_t at = origin + static_cast<int64_t>(k) * side;
        if (at <= 0) {
            edges[k] = {0, 0};
        } else if (at >= end) {
            edges[k] = {length, 0};
        } else {
            edges[k] = {static_cast<uint32_t>(at / kPixelSpan),
                        static_cast<uint32_t>(at % kPixelSpan)};
        }
    }
    return edges;
}

// A cell's sum is the difference of the sums before its edges, so only
// those are kept, for each edge along a row and then down the rows: of the
// luma 299 r + 587 g + 114 b times alpha and of alpha at every edge, and of
// red, green and blue times alpha at the quadrants' edges (0, kCells / 2
// and kCells). Each pixel weighs the area of it that lies before the edge.
//
// The sums are taken modulo 2^64: those over a whole large image would
// not fit, but a cell's and a quadrant's do, and the differences of
// modular sums are exact.
constexpr size_t kEdgeCount = kCells + 1;
constexpr size_t kLumaAt = 0;
constexpr size_t kAlphaAt = kEdgeCount;
constexpr size_t kColourAt = 2 * kEdgeCount;  // red, green, blue of edges 0, 8, 16
constexpr size_t kEdgeSums = kColourAt + 9;
using EdgeSums = uint64_t[kEdgeSums];

uint64_t LumaOf(uint64_t r, uint64_t g, uint64_t b) {
    return 299 * r + 587 * g + 114 * b;
}

// Along one row, counted from the first edge's pixel: what lies before it is
// the same for every edge and cancels.
void SumsToEdges(const uint8_t* row, const Edges& across, EdgeSums& out) {
    // Red, green and blue times alpha of at most kMaxIconSide pixels of
    // 255 * 255 each fit 32 bits, and so does alpha; the luma does not.
    uint64_t luma = 0;
    uint32_t r = 0, g = 0, b = 0, a = 0;
    uint32_t x = across[0].index;
    for (size_t k = 0; k < kEdgeCount; ++k) {
        for (const uint32_t end = across[k].index; x < end; ++x) {
            const uint8_t* pixel = row + 4 * size_t{x};
            const uint32_t alpha = pixel[3];
            const uint32_t red = pixel[0] * alpha, green = pixel[1] * alpha,
                           blue = pixel[2] * alpha;
            r += red;
            g += green;
            b += blue;
            a += alpha;
            luma += 299 * red + 587 * green + 114 * blue;
        }
        const uint64_t span = kPixelSpan;
        uint64_t lumaBefore = luma * span, alphaBefore = a * span;
        const uint64_t rest = across[k].rest;
        // Inside the row when it has a rest (an edge past it has none): the
        // part of the edge's own pixel before it.
        const uint8_t* pixel = row + 4 * size_t{x};
        const uint64_t part = rest != 0 ? pixel[3] * rest : 0;
        const uint64_t pixelLuma = rest != 0 ? LumaOf(pixel[0], pixel[1], pixel[2]) : 0;
        lumaBefore += pixelLuma * part;
        alphaBefore += part;
        out[kLumaAt + k] = lumaBefore;
        out[kAlphaAt + k] = alphaBefore;
        if (k % (kCells / 2) == 0) {
            uint64_t* colour = &out[kColourAt + 3 * (k / (kCells / 2))];
            colour[0] = r * span + (rest != 0 ? pixel[0] * part : 0);
            colour[1] = g * span + (rest != 0 ? pixel[1] * part : 0);
            colour[2] = b * span + (rest != 0 ? pixel[2] * part : 0);
        }
    }
}

// The sum over cells [x0, x1) x [y0, y1) of a plane at `at`, `stride` apart
// between the edges it is kept for; x0 and x1 count those edges, y0 and y1
// all edges.
int64_t Between(const EdgeSums* before, size_t at, size_t stride, size_t x0, size_t x1, size_t y0,
                size_t y1) {
    const uint64_t sum = before[y1][at + x1 * stride] - before[y1][at + x0 * stride] -
                         before[y0][at + x1 * stride] + before[y0][at + x0 * stride];
    return static_cast<int64_t>(sum);
}

}  // namespace

Square VisibleSquare(const ImageView& image) {
    // At most kMaxIconSide pixels of alpha 255 each.
    std::array<uint32_t, kMaxIconSide> columns;
    std::array<uint32_t, kMaxIconSide> rows;
    std::fill_n(columns.begin(), image.width, 0u);
    uint64_t total = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* pixels = image.rgba + size_t{y} * image.width * 4;
        uint32_t row = 0;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t alpha = pixels[4 * size_t{x} + 3];
            columns[x] += alpha;
            row += alpha;
        }
        rows[y] = row;
        total += row;
    }
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = int64_t{image.width} * kSubpixels;
    int64_t bottom = int64_t{image.height} * kSubpixels;
    if (total != 0) {
        const uint64_t trim = total >> kTrimShift;
        left = Lower(columns.data(), image.width, trim);
        right = Upper(columns.data(), image.width, trim);
        top = Lower(rows.data(), image.height, trim);
        bottom = Upper(rows.data(), image.height, trim);
    }
    const int64_t longer = std::max<int64_t>({right - left, bottom - top, 1});
    Square square;
    square.side = longer + 2 * (longer / kMarginDivisor);
    square.left = FloorDiv(left + right - square.side, 2);
    square.top = FloorDiv(top + bottom - square.side, 2);
    return square;
}

Cells ReduceToCells(const ImageView& image, const Square& square, uint32_t background) {
    const Edges across = EdgesAlong(square.left, square.side, image.width);
    const Edges down = EdgesAlong(square.top, square.side, image.height);

    // Down the rows the same as along them: `before[m]` holds the sums before
    // edge m of the rows; the rows run from the first edge's to the last
    // edge's (when that edge cuts it). Every edge is set below.
    EdgeSums before[kEdgeCount];
    EdgeSums passed{};
    EdgeSums row;
    size_t edge = 0;
    const uint32_t endRow = down[kCells].index + (down[kCells].rest != 0 ? 1 : 0);
    for (uint32_t y = down[0].index; y < endRow; ++y) {
        SumsToEdges(image.rgba + size_t{y} * image.width * 4, across, row);
        for (; edge < kEdgeCount && down[edge].index == y; ++edge) {
            const uint64_t rest = down[edge].rest;
            for (size_t i = 0; i < kEdgeSums; ++i) {
                before[edge][i] = passed[i] * kPixelSpan + row[i] * rest;
            }
        }
        for (size_t i = 0; i < kEdgeSums; ++i) {
            passed[i] += row[i];
        }
    }
    // The edges past the last row taken have no rest.
    for (; edge < kEdgeCount; ++edge) {
        for (size_t i = 0; i < kEdgeSums; ++i) {
            before[edge][i] = passed[i] * kPixelSpan;
        }
    }

    // Every cell weighs side * side units in all, transparent where it lies
    // beyond the image; laid over the background, what its alpha leaves
    // shows the background (in each of red, green and blue, so 1000 times
    // in the luma). Colour sums are in 255ths (alpha's unit), so a cell's
    // average red is its sum over `whole`.
    const int64_t whole = square.side * square.side * 255;
    // The luma of a cell is at most 255 * 1000 * whole; shifted to fit 20 bits.
    int shift = 0;
    while ((int64_t{255} * 1000 * whole) >> shift >= (int64_t{1} << 20)) {
        ++shift;
    }
    Cells cells;
    for (size_t cy = 0; cy < kCells; ++cy) {
        for (size_t cx = 0; cx < kCells; ++cx) {
            const int64_t luma = Between(before, kLumaAt, 1, cx, cx + 1, cy, cy + 1);
            const int64_t alpha = Between(before, kAlphaAt, 1, cx, cx + 1, cy, cy + 1);
            const int64_t shown = int64_t{background} * (whole - alpha);
            cells.luma[cy * kCells + cx] = static_cast<int32_t>((luma + 1000 * shown) >> shift);
        }
    }
    const int64_t quadrantWhole = whole * static_cast<int64_t>(kCells * kCells / 4);
    for (size_t q = 0; q < 4; ++q) {
        // Across, in the quadrants' own edges: 0, 1 (the middle) and 2.
        const size_t x0 = q % 2;
        const size_t y0 = q / 2 * (kCells / 2), y1 = y0 + kCells / 2;
        const int64_t alpha = Between(before, kAlphaAt, kCells / 2, x0, x0 + 1, y0, y1);
        const int64_t shown = int64_t{background} * (quadrantWhole - alpha);
        int32_t* channels[3] = {&cells.quadrants[q].r, &cells.quadrants[q].g,
                                &cells.quadrants[q].b};
        for (size_t c = 0; c < 3; ++c) {
            const int64_t sum = Between(before, kColourAt + c, 3, x0, x0 + 1, y0, y1);
            *channels[c] = static_cast<int32_t>(RoundDiv(sum + shown, quadrantWhole));
        }
    }
    return cells;
}

}  // namespace vorn::icon
