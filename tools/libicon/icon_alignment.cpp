#include "icon_alignment.h"

#include <algorithm>
#include <optional>
#include <vector>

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

// Where the mass along an axis passes `target` from the start, in 64ths of
// a pixel: inside the pixel that passes it, as far as the part of its mass
// still needed.
int64_t Lower(const std::vector<uint64_t>& masses, uint64_t target) {
    uint64_t passed = 0;
    for (size_t i = 0; i < masses.size(); ++i) {
        if (passed + masses[i] > target) {
            const uint64_t part = (target - passed) * kSubpixels / masses[i];
            return static_cast<int64_t>(i) * kSubpixels + static_cast<int64_t>(part);
        }
        passed += masses[i];
    }
    return 0;
}

// The same from the end: where `target` of the mass is left.
int64_t Upper(const std::vector<uint64_t>& masses, uint64_t target) {
    uint64_t passed = 0;
    for (size_t i = masses.size(); i-- > 0;) {
        if (passed + masses[i] > target) {
            const uint64_t part = (target - passed) * kSubpixels / masses[i];
            return static_cast<int64_t>(i + 1) * kSubpixels - static_cast<int64_t>(part);
        }
        passed += masses[i];
    }
    return static_cast<int64_t>(masses.size()) * kSubpixels;
}

// A pixel's span in the units cells are placed in: a pixel spans
// kSubpixels * kCells units, a cell a square's side.
constexpr int64_t kPixelSpan = kSubpixels * static_cast<int64_t>(kCells);

// How the pixels of one axis are shared among the cells, cell 0 starting at
// `start` * kCells: the pixels wholly inside each cell form one run, and
// every other pixel inside the square (shared by two or more cells, or cut
// by the square's edge) has a part per cell it reaches.
struct AxisWeights {
    struct Part {
        uint32_t pixel;
        uint32_t cell;
        int64_t weight;
    };
    std::array<uint32_t, kCells> wholeBegin{};
    std::array<uint32_t, kCells> wholeEnd{};
    std::vector<Part> parts;  // by pixel
};

AxisWeights WeightsAlong(int64_t start, int64_t side, uint32_t length) {
    const int64_t origin = start * static_cast<int64_t>(kCells);
    AxisWeights axis;
    for (int64_t p = 0; p < length; ++p) {
        const int64_t begin = p * kPixelSpan;
        const int64_t end = begin + kPixelSpan;
        // The cells from the one holding the pixel's start to the one
        // holding its last unit, those inside the square only.
        const int64_t low = std::max<int64_t>(FloorDiv(begin - origin, side), 0);
        const int64_t high =
            std::min<int64_t>(FloorDiv(end - 1 - origin, side), static_cast<int64_t>(kCells) - 1);
        for (int64_t c = low; c <= high; ++c) {
            const int64_t cellBegin = origin + c * side;
            const int64_t weight = std::min(end, cellBegin + side) - std::max(begin, cellBegin);
            const auto cell = static_cast<size_t>(c);
            if (low == high && weight == kPixelSpan) {
                if (axis.wholeBegin[cell] == axis.wholeEnd[cell]) {
                    axis.wholeBegin[cell] = static_cast<uint32_t>(p);
                }
                axis.wholeEnd[cell] = static_cast<uint32_t>(p + 1);
            } else {
                axis.parts.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(c), weight});
            }
        }
    }
    return axis;
}

// Per cell, sums weighted by area of red, green and blue times alpha, and of
// alpha.
constexpr size_t kPlanes = 4;

}  // namespace

Square VisibleSquare(const Image& image) {
    std::vector<uint64_t> columns(image.width, 0);
    std::vector<uint64_t> rows(image.height, 0);
    uint64_t total = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t alpha = image.rgba[(size_t{y} * image.width + x) * 4 + 3];
            columns[x] += alpha;
            rows[y] += alpha;
        }
        total += rows[y];
    }
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = int64_t{image.width} * kSubpixels;
    int64_t bottom = int64_t{image.height} * kSubpixels;
    if (total != 0) {
        const uint64_t trim = total >> kTrimShift;
        left = Lower(columns, trim);
        right = Upper(columns, trim);
        top = Lower(rows, trim);
        bottom = Upper(rows, trim);
    }
    const int64_t longer = std::max<int64_t>({right - left, bottom - top, 1});
    Square square;
    square.side = longer + 2 * (longer / kMarginDivisor);
    square.left = FloorDiv(left + right - square.side, 2);
    square.top = FloorDiv(top + bottom - square.side, 2);
    return square;
}

Cells ReduceToCells(const Image& image, const Square& square, uint32_t background) {
    const AxisWeights across = WeightsAlong(square.left, square.side, image.width);
    const AxisWeights down = WeightsAlong(square.top, square.side, image.height);

    // Each source row reduced to kCells sums a plane, then added to the rows
    // of cells it lies in: unweighted for a row wholly inside one, whose
    // weight (a pixel's span) is applied at the end.
    std::vector<int64_t> sums(kCells * kCells * kPlanes, 0);
    std::vector<int64_t> wholeRows(kCells * kCells * kPlanes, 0);
    std::array<int64_t, kCells * kPlanes> row{};
    size_t rowPart = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        std::optional<size_t> wholeIn;
        for (size_t cy = 0; cy < kCells; ++cy) {
            if (y >= down.wholeBegin[cy] && y < down.wholeEnd[cy]) {
                wholeIn = cy;
            }
        }
        const size_t firstPart = rowPart;
        while (rowPart < down.parts.size() && down.parts[rowPart].pixel == y) {
            ++rowPart;
        }
        if (!wholeIn && firstPart == rowPart) {
            continue;  // outside the square
        }
        const uint8_t* pixels = &image.rgba[size_t{y} * image.width * 4];
        for (size_t cx = 0; cx < kCells; ++cx) {
            // The run of pixels wholly inside the cell, summed unweighted
            // (at most kMaxIconSide of them, so 32 bits hold each sum).
            uint32_t r = 0, g = 0, b = 0, a = 0;
            for (uint32_t x = across.wholeBegin[cx]; x < across.wholeEnd[cx]; ++x) {
                const uint8_t* pixel = pixels + 4 * size_t{x};
                const uint32_t alpha = pixel[3];
                r += pixel[0] * alpha;
                g += pixel[1] * alpha;
                b += pixel[2] * alpha;
                a += alpha;
            }
            int64_t* cell = &row[cx * kPlanes];
            cell[0] = int64_t{r} * kPixelSpan;
            cell[1] = int64_t{g} * kPixelSpan;
            cell[2] = int64_t{b} * kPixelSpan;
            cell[3] = int64_t{a} * kPixelSpan;
        }
        for (const AxisWeights::Part& part : across.parts) {
            const uint8_t* pixel = pixels + 4 * size_t{part.pixel};
            const int64_t alpha = pixel[3];
            int64_t* cell = &row[part.cell * kPlanes];
            cell[0] += pixel[0] * alpha * part.weight;
            cell[1] += pixel[1] * alpha * part.weight;
            cell[2] += pixel[2] * alpha * part.weight;
            cell[3] += alpha * part.weight;
        }
        if (wholeIn) {
            int64_t* cells = &wholeRows[*wholeIn * kCells * kPlanes];
            for (size_t i = 0; i < kCells * kPlanes; ++i) {
                cells[i] += row[i];
            }
        }
        for (size_t k = firstPart; k < rowPart; ++k) {
            int64_t* cells = &sums[down.parts[k].cell * kCells * kPlanes];
            const int64_t weight = down.parts[k].weight;
            for (size_t i = 0; i < kCells * kPlanes; ++i) {
                cells[i] += row[i] * weight;
            }
        }
    }
    for (size_t i = 0; i < sums.size(); ++i) {
        sums[i] += wholeRows[i] * kPixelSpan;
    }

    // Every cell weighs side * side units in all, transparent where it lies
    // beyond the image; laid over the background, what its alpha leaves
    // shows the background. Colour sums are in 255ths (alpha's unit), so a
    // cell's average red is its sum over `whole`.
    const int64_t whole = square.side * square.side * 255;
    // The luma of a cell is at most 255 * 1000 * whole; shifted to fit 20 bits.
    int shift = 0;
    while ((int64_t{255} * 1000 * whole) >> shift >= (int64_t{1} << 20)) {
        ++shift;
    }
    Cells cells;
    std::array<std::array<int64_t, 3>, 4> quadrants{};
    for (size_t at = 0; at < kCells * kCells; ++at) {
        const int64_t* cell = &sums[at * kPlanes];
        const int64_t shown = int64_t{background} * (whole - cell[3]);
        const int64_t r = cell[0] + shown;
        const int64_t g = cell[1] + shown;
        const int64_t b = cell[2] + shown;
        cells.luma[at] = static_cast<int32_t>((299 * r + 587 * g + 114 * b) >> shift);
        const size_t quadrant = (at / kCells >= kCells / 2 ? size_t{2} : size_t{0}) +
                                (at % kCells >= kCells / 2 ? 1 : 0);
        quadrants[quadrant][0] += r;
        quadrants[quadrant][1] += g;
        quadrants[quadrant][2] += b;
    }
    const int64_t quadrantWhole = whole * static_cast<int64_t>(kCells * kCells / 4);
    for (size_t q = 0; q < 4; ++q) {
        cells.quadrants[q].r = static_cast<int32_t>(RoundDiv(quadrants[q][0], quadrantWhole));
        cells.quadrants[q].g = static_cast<int32_t>(RoundDiv(quadrants[q][1], quadrantWhole));
        cells.quadrants[q].b = static_cast<int32_t>(RoundDiv(quadrants[q][2], quadrantWhole));
    }
    return cells;
}

}  // namespace vorn::icon
