#include "fingerprint.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "avx2_rows.h"
#include "low_frequencies.h"
#include "pixel_paths.h"
#include "plate.h"

namespace vorn::icon {

namespace {

constexpr size_t kCoefficients = kLowFrequencies * kLowFrequencies - 1;
constexpr uint32_t kBackground = 128;
// A coefficient is weak when its magnitude is at most the average's
// 1 / kWeakDivisor.
constexpr int64_t kWeakDivisor = 8;
constexpr uint64_t kUsedBits = (uint64_t{1} << kCoefficients) - 1;

int64_t ColourPart(uint64_t colour, size_t quadrant, size_t part) {
    return static_cast<int64_t>((colour >> (16 * quadrant + 8 * part)) & 0xFF);
}

// The saturation a recolouring of the whole icon may gain: a listed icon of
// hardly any colour does not stand for one of strong colours.
constexpr int64_t kMaxSaturationGain = 2;

// The largest integer whose square is at most `value` (0 to 2^40).
int64_t IntegerSqrt(int64_t value) {
    int64_t low = 0;
    int64_t high = int64_t{1} << 20;
    while (low < high) {
        const int64_t mid = (low + high + 1) / 2;
        if (mid * mid <= value) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace

namespace {

CellFrequencies LowFrequenciesOfGrid(const std::array<int32_t, kCells * kCells>& grid) {
#if defined(VORN_HAS_AVX2_ICON)
    if (CurrentPixelPath() == PixelPath::kAvx2) {
        static_assert(kCells == 16, "the AVX2 frequencies are of 16 x 16 cells");
        CellFrequencies dct;
        LowFrequenciesAvx2(grid.data(), dct.data());
        return dct;
    }
#endif
    return LowFrequencies<kCells>(grid);
}

}  // namespace

CellFrequencies LowFrequenciesOf(const Cells& cells) {
    return LowFrequenciesOfGrid(cells.luma);
}

Cells CellsOf(const ImageView& image) {
    return CellsOf(image, VisibleSquare(image));
}

Cells CellsOf(const ImageView& image, const Square& square) {
    return ReduceToCells(image, square, kBackground);
}

uint64_t ColourOf(const Cells& cells) {
    uint64_t colour = 0;
    for (size_t q = 0; q < cells.quadrants.size(); ++q) {
        const Cells::Colour& c = cells.quadrants[q];
        // The weights are thousandths and the division cuts towards zero: pure blue (0, 0, 255)
        // gives Cb 127 and Cr -20, stored as 255 and 108.
        const int64_t cb = (-169 * c.r - 331 * c.g + 500 * c.b) / 1000;
        const int64_t cr = (500 * c.r - 419 * c.g - 81 * c.b) / 1000;
        const auto blue = static_cast<uint64_t>(std::clamp<int64_t>(cb, -128, 127) + 128);
        const auto red = static_cast<uint64_t>(std::clamp<int64_t>(cr, -128, 127) + 128);
        colour |= blue << (16 * q) | red << (16 * q + 8);
    }
    return colour;
}

namespace {

// The shape of the cells whose lowest frequencies these are, with the
// coefficients near the weak bound; no colour.
Probe ShapeProbeOf(const CellFrequencies& dct) {
    int64_t magnitude = 0;
    for (size_t i = 1; i < dct.size(); ++i) {
        magnitude += std::llabs(dct[i]);
    }
    const int64_t weak = magnitude / static_cast<int64_t>(kCoefficients) / kWeakDivisor;
    Probe probe;
    for (size_t i = 1; i < dct.size(); ++i) {
        const uint64_t bit = uint64_t{1} << (i - 1);
        const int64_t size = std::llabs(dct[i]);
        const bool positive = dct[i] > 0;
        if (size > weak) {
            probe.print.strong |= bit;
            probe.print.signs |= positive ? bit : 0;
        }
        if (2 * size > weak && size <= 2 * weak) {
            probe.nearBound |= bit;
            probe.leaning |= positive ? bit : 0;
        }
    }
    return probe;
}

}  // namespace

// Cells are at most 2^20, so a sum of their frequencies stays below
// 2^20 * 4096^2 * 16^2 = 2^52.
Fingerprint ShapeOf(const Cells& cells) {
    return ShapeProbeOf(LowFrequenciesOf(cells)).print;
}

Probe ProbeOf(const Cells& cells) {
    return ProbeOf(cells, LowFrequenciesOf(cells));
}

Probe ProbeOf(const Cells& cells, const CellFrequencies& frequencies) {
    Probe probe = ShapeProbeOf(frequencies);
    probe.print.colour = ColourOf(cells);
    return probe;
}

std::optional<int64_t> FigureLuma(const Cells& cells) {
    int64_t luma = 0;
    int64_t cover = 0;
    for (size_t i = 0; i < cells.luma.size(); ++i) {
        luma += cells.luma[i];
        cover += cells.cover[i];
    }
    const int64_t whole = int64_t{cells.wholeCover} * static_cast<int64_t>(cells.luma.size());
    if (cover == 0 || cover * kRelitLeastCover < whole) {
        return std::nullopt;
    }
    // A cell's luma is its figure's and the background's where the cover
    // leaves it, kBackground / 255 of (wholeCover - cover); the figure's
    // part over its cover is its average luma in 255ths. Each sum is below
    // 2^28, so nothing here leaves 64 bits.
    const int64_t figure = 255 * luma - int64_t{kBackground} * (whole - cover);
    return std::clamp<int64_t>(figure / cover, 0, 255);
}

RelitProbes RelitProbesOf(const Cells& cells) {
    return RelitProbesOf(cells, LowFrequenciesOf(cells));
}

RelitProbes RelitProbesOf(const Cells& cells, const CellFrequencies& dct) {
    RelitProbes relit;
    const std::optional<int64_t> average = FigureLuma(cells);
    if (!average) {
        return relit;
    }
    // The DCT is linear: the figure's luma moved by d (in 255ths) adds
    // d / 255 of the cover's frequencies. Those are below 2^52 as the
    // luma's are, so d times them stays below 2^60. They are divided once
    // for every average, by 65536 / 257 (255.004) for a multiplication.
    CellFrequencies step = LowFrequenciesOfGrid(cells.cover);
    for (int64_t& frequency : step) {
        frequency = frequency * 257 / 65536;
    }
    const uint64_t colour = ColourOf(cells);
    for (int64_t target : kRelitAverages) {
        const int64_t shift = target - *average;
        if (std::llabs(shift) < kMinRelitShift) {
            continue;
        }
        CellFrequencies moved;
        for (size_t i = 0; i < moved.size(); ++i) {
            moved[i] = dct[i] + shift * step[i];
        }
        Probe& probe = relit.probes[relit.count++];
        probe = ShapeProbeOf(moved);
        probe.print.colour = colour;
    }
    return relit;
}

Fingerprint FingerprintOf(const ImageView& image) {
    return ProbeOf(image).print;
}

Probe ProbeOf(const ImageView& image) {
    return ProbeOf(CellsOf(image));
}

std::vector<Probe> ProbesOf(const ImageView& image) {
    std::vector<Probe> probes = {ProbeOf(image)};
    const CutOffSquares cut = EdgeCutSquares(image);
    for (size_t i = 0; i < cut.count; ++i) {
        probes.push_back(ProbeOf(CellsOf(image, cut.squares[i])));
    }
    PlateSearch plates;
    if (const std::optional<ImageView> drawing = plates.Without(image)) {
        probes.push_back(ProbeOf(*drawing));
        if (const std::optional<ImageView> opened = plates.Opened()) {
            probes.push_back(ProbeOf(*opened));
        }
    }
    return probes;
}

int ShapeDistance(const Fingerprint& a, const Fingerprint& b) {
    // A strong positive coefficient against a weak one differs in both words. Masking with both
    // strong words leaves it to the second count, so it costs 1, not 3.
    return 2 * __builtin_popcountll((a.signs ^ b.signs) & a.strong & b.strong) +
           __builtin_popcountll(a.strong ^ b.strong);
}

int ShapeDistance(const Fingerprint& listed, const Probe& probe) {
    const Fingerprint& p = probe.print;
    const uint64_t sure = ~probe.nearBound;
    return 2 * __builtin_popcountll((listed.signs ^ p.signs) & listed.strong & p.strong & sure) +
           __builtin_popcountll((listed.strong ^ p.strong) & sure) +
           __builtin_popcountll(listed.strong & (listed.signs ^ probe.leaning) & probe.nearBound);
}

int ColourDistance(const Fingerprint& a, const Fingerprint& b) {
    int64_t worst = 0;
    for (size_t q = 0; q < 4; ++q) {
        const int64_t blue = std::llabs(ColourPart(a.colour, q, 0) - ColourPart(b.colour, q, 0));
        const int64_t red = std::llabs(ColourPart(a.colour, q, 1) - ColourPart(b.colour, q, 1));
        worst = std::max(worst, blue + red);
    }
    return static_cast<int>(worst);
}

namespace {

int RecolourDistanceGaining(const Fingerprint& listed, const Fingerprint& probe, int64_t gain) {
    // The quadrants' chroma as complex numbers Cb + i Cr: z of the listed
    // image, p of the probe. A recolouring of the whole icon turns every
    // chroma by one angle and scales it by one saturation, p = w z; the w
    // that fits best (least squares) is sum(conj(z) p) / sum(|z|^2), its
    // scale capped at `gain`. What is left, p - w z, is colour
    // that lies elsewhere in the probe than in the listed image.
    int64_t zb[4], zr[4], pb[4], pr[4];
    int64_t re = 0, im = 0, norm = 0;
    for (size_t q = 0; q < 4; ++q) {
        zb[q] = ColourPart(listed.colour, q, 0) - 128;
        zr[q] = ColourPart(listed.colour, q, 1) - 128;
        pb[q] = ColourPart(probe.colour, q, 0) - 128;
        pr[q] = ColourPart(probe.colour, q, 1) - 128;
        re += zb[q] * pb[q] + zr[q] * pr[q];
        im += zb[q] * pr[q] - zr[q] * pb[q];
        norm += zb[q] * zb[q] + zr[q] * zr[q];
    }
    // w = (re + i im) / divisor; below 2^17 each, so every product stays
    // far within 64 bits.
    int64_t divisor = norm;
    if (norm == 0) {
        re = im = 0;
        divisor = 1;
    } else if (re * re + im * im > gain * gain * norm * norm) {
        divisor = IntegerSqrt(re * re + im * im);
        re *= gain;
        im *= gain;
    }
    int64_t worst = 0;
    for (size_t q = 0; q < 4; ++q) {
        const int64_t blue = (divisor * pb[q] - (re * zb[q] - im * zr[q])) / divisor;
        const int64_t red = (divisor * pr[q] - (re * zr[q] + im * zb[q])) / divisor;
        worst = std::max<int64_t>(worst, std::llabs(blue) + std::llabs(red));
    }
    return static_cast<int>(worst);
}

}  // namespace

int RecolourDistance(const Fingerprint& listed, const Fingerprint& probe) {
    return RecolourDistanceGaining(listed, probe, kMaxSaturationGain);
}

bool MatchesRelitColour(const Fingerprint& listed, uint64_t colour) {
    Fingerprint relit;
    relit.colour = colour;
    return RecolourDistanceGaining(listed, relit, kRelitSaturationGain) <= kRecolourMatchDistance;
}

bool MatchesRelit(const Fingerprint& listed, const Probe& relit, int shape) {
    return shape <= kRelitShapeDistance && MatchesRelitColour(listed, relit.print.colour);
}

bool Matches(const Fingerprint& listed, const Probe& probe) {
    return MatchesInShape(listed, probe, ShapeDistance(listed, probe));
}

bool MatchesInShape(const Fingerprint& listed, const Probe& probe, int shape, int colourBound) {
    if (shape <= kShapeMatchDistance && ColourDistance(listed, probe.print) <= colourBound) {
        return true;
    }
    return shape <= kRecolouredShapeDistance &&
           RecolourDistance(listed, probe.print) <= kRecolourMatchDistance;
}

int NearestMatchingShape(const std::vector<Fingerprint>& listed, const std::vector<Probe>& probes) {
    int best = kFarShape;
    for (const Probe& probe : probes) {
        for (const Fingerprint& entry : listed) {
            const int shape = ShapeDistance(entry, probe);
            if (ColourDistance(entry, probe.print) <= kColourMatchDistance ||
                MatchesInShape(entry, probe, shape)) {
                best = std::min(best, shape);
            }
        }
    }
    return best;
}

bool IsWellFormed(const Fingerprint& fingerprint) {
    return (fingerprint.strong & ~kUsedBits) == 0 && (fingerprint.signs & ~fingerprint.strong) == 0;
}

}  // namespace vorn::icon
