// The lowest frequencies of 16 x 16 cells with AVX2 (avx2_rows.h).
#include "avx2_rows.h"

#if defined(VORN_HAS_AVX2_ICON)

#include <immintrin.h>

#include <array>

#include "low_frequencies.h"

namespace vorn::icon {

namespace {

constexpr size_t kSide = 16;
constexpr size_t kHalf = kSide / 2;

// The weights C(k, i) for i < 8 as doubles, the even k (0, 2, 4, 6) in
// one group of four and the odd ones in the other: the even ones weigh the
// sums of cells paired from both ends, the odd ones their differences.
struct PairedWeights {
    alignas(32) double even[kHalf][4];
    alignas(32) double odd[kHalf][4];
};

const PairedWeights& Weights() {
    static const PairedWeights weights = [] {
        const CosineTable<kSide>& c = Cosines<kSide>();
        PairedWeights w{};
        for (size_t i = 0; i < kHalf; ++i) {
            for (size_t k = 0; k < 4; ++k) {
                w.even[i][k] = static_cast<double>(c[2 * k][i]);
                w.odd[i][k] = static_cast<double>(c[2 * k + 1][i]);
            }
        }
        return w;
    }();
    return weights;
}

// sum over i of sums[i] even[i] and of differences[i] odd[i]: the even and
// the odd frequencies of one line, four lanes each.
struct Frequencies {
    __m256d even;
    __m256d odd;
};

VORN_AVX2 Frequencies Weigh(const PairedWeights& w, const double* sums, const double* differences) {
    __m256d even = _mm256_setzero_pd();
    __m256d odd = _mm256_setzero_pd();
    for (size_t i = 0; i < kHalf; ++i) {
        even = _mm256_add_pd(
            even, _mm256_mul_pd(_mm256_broadcast_sd(&sums[i]), _mm256_load_pd(w.even[i])));
        odd = _mm256_add_pd(
            odd, _mm256_mul_pd(_mm256_broadcast_sd(&differences[i]), _mm256_load_pd(w.odd[i])));
    }
    return {even, odd};
}

}  // namespace

VORN_AVX2 void LowFrequenciesAvx2(const int32_t* cells, int64_t* dct) {
    const PairedWeights& w = Weights();
    // Along the rows: row y's frequencies u = 0, 2, 4, 6 in rowEven[y] and
    // u = 1, 3, 5, 7 in rowOdd[y].
    alignas(32) double rowEven[kSide][4];
    alignas(32) double rowOdd[kSide][4];
    const __m256i reversed = _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (size_t y = 0; y < kSide; ++y) {
        const int32_t* row = cells + y * kSide;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
        const __m256i last = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + kHalf)), reversed);
        const __m256i sum = _mm256_add_epi32(first, last);
        const __m256i difference = _mm256_sub_epi32(first, last);
        alignas(32) double sums[kHalf];
        alignas(32) double differences[kHalf];
        _mm256_store_pd(sums, _mm256_cvtepi32_pd(_mm256_castsi256_si128(sum)));
        _mm256_store_pd(sums + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(sum, 1)));
        _mm256_store_pd(differences, _mm256_cvtepi32_pd(_mm256_castsi256_si128(difference)));
        _mm256_store_pd(differences + 4,
                        _mm256_cvtepi32_pd(_mm256_extracti128_si256(difference, 1)));
        const Frequencies f = Weigh(w, sums, differences);
        _mm256_store_pd(rowEven[y], f.even);
        _mm256_store_pd(rowOdd[y], f.odd);
    }
    // Down the columns, four frequencies u at a time (the lanes): for each
    // v, the weights of C(v, i) over the rows paired from both ends.
    for (const auto* rows : {rowEven, rowOdd}) {
        const size_t firstU = rows == rowEven ? 0 : 1;
        __m256d sums[kHalf];
        __m256d differences[kHalf];
        for (size_t i = 0; i < kHalf; ++i) {
            const __m256d top = _mm256_load_pd(rows[i]);
            const __m256d bottom = _mm256_load_pd(rows[kSide - 1 - i]);
            sums[i] = _mm256_add_pd(top, bottom);
            differences[i] = _mm256_sub_pd(top, bottom);
        }
        for (size_t v = 0; v < kLowFrequencies; ++v) {
            const __m256d* paired = v % 2 == 0 ? sums : differences;
            const double(*weights)[4] = v % 2 == 0 ? w.even : w.odd;
            __m256d column = _mm256_setzero_pd();
            for (size_t i = 0; i < kHalf; ++i) {
                column = _mm256_add_pd(
                    column, _mm256_mul_pd(paired[i], _mm256_broadcast_sd(&weights[i][v / 2])));
            }
            alignas(32) double out[4];
            _mm256_store_pd(out, column);
            for (size_t k = 0; k < 4; ++k) {
                dct[v * kLowFrequencies + firstU + 2 * k] = static_cast<int64_t>(out[k]);
            }
        }
    }
}

}  // namespace vorn::icon

#endif
