#include "icon_alignment.h"

#include <algorithm>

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

Square VisibleSquare(const ImageView& image) {
    // The alpha of each column and each row (up to 256 of them on the
    // stack), at most kMaxIconSide pixels of alpha 255 each.
    SmallBuffer<uint32_t, 256> columnSums(image.width);
    SmallBuffer<uint32_t, 256> rowSums(image.height);
    uint32_t* const columns = columnSums.Data();
    uint32_t* const rows = rowSums.Data();
    std::fill_n(columns, image.width, 0u);
    uint64_t total = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* pixels = image.rgba + size_t{y} * image.width * 4;
        uint32_t row = 0;
        uint32_t x = 0;
#if defined(__SSE2__)
        // Four pixels at a time: alpha is the top byte of each (x86 is
        // little-endian).
        __m128i sums = _mm_setzero_si128();
        for (; x + 4 <= image.width; x += 4) {
            const __m128i alpha = _mm_srli_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * size_t{x})), 24);
            __m128i* column = reinterpret_cast<__m128i*>(&columns[x]);
            _mm_storeu_si128(column, _mm_add_epi32(_mm_loadu_si128(column), alpha));
            sums = _mm_add_epi32(sums, alpha);
        }
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
        row = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
        for (; x < image.width; ++x) {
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
        left = Lower(columns, image.width, trim);
        right = Upper(columns, image.width, trim);
        top = Lower(rows, image.height, trim);
        bottom = Upper(rows, image.height, trim);
    }
    const int64_t longer = std::max<int64_t>({right - left, bottom - top, 1});
    Square square;
    square.side = longer + 2 * (longer / kMarginDivisor);
    square.left = FloorDiv(left + right - square.side, 2);
    square.top = FloorDiv(top + bottom - square.side, 2);
    return square;
}

}  // namespace vorn::icon
