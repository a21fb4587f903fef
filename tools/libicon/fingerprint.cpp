/*
 * Boils an image's pixels down to three 64-bit words and compares two such sets by counting bits
 * and byte differences. CellsOf comes first; ShapeOf and ColourOf each read its cells
 * independently, and FingerprintOf joins their results. ColourPart unpacks what ColourOf packs, so
 * the two must change together.
 */
#include "fingerprint.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "low_frequencies.h"
#include "plate.h"

namespace vorn::icon {

namespace {

constexpr size_t kCoefficients = kLowFrequencies * kLowFrequencies - 1;
constexpr uint32_t kBackground = 128;
// A coefficient is weak when its magnitude is at most the average's
// 1 / kWeakDivisor.
constexpr int64_t kWeakDivisor = 8;
constexpr uint64_t kUsedBits = (uint64_t{1} << kCoefficients) - 1;

int ColourPart(uint64_t colour, size_t quadrant, size_t part) {
    return static_cast<int>((colour >> (16 * quadrant + 8 * part)) & 0xFF);
}

}  // namespace

Cells CellsOf(const ImageView& image) {
    return ReduceToCells(image, VisibleSquare(image), kBackground);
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

Fingerprint ShapeOf(const Cells& cells) {
    // Cells are at most 2^20, so a sum stays below 2^20 * 4096^2 * 16^2 = 2^52.
    const std::array<int64_t, kLowFrequencies* kLowFrequencies> dct =
        LowFrequencies<kCells>(cells.luma);
    int64_t magnitude = 0;
    for (size_t i = 1; i < dct.size(); ++i) {
        magnitude += std::llabs(dct[i]);
    }
    // A sum of 63000 gives an average of 1000 and a limit of 125, so a magnitude of 125 is weak
    // and 126 is not. When all are zero, the limit is 0 and no bit is set.
    const int64_t weak = magnitude / static_cast<int64_t>(kCoefficients) / kWeakDivisor;
    Fingerprint print;
    for (size_t i = 1; i < dct.size(); ++i) {
        const uint64_t bit = uint64_t{1} << (i - 1);
        if (std::llabs(dct[i]) > weak) {
            print.strong |= bit;
            if (dct[i] > 0) {
                print.signs |= bit;
            }
        }
    }
    return print;
}

Fingerprint FingerprintOf(const ImageView& image) {
    const Cells cells = CellsOf(image);
    Fingerprint print = ShapeOf(cells);
    print.colour = ColourOf(cells);
    return print;
}

std::vector<Fingerprint> ProbeFingerprints(const ImageView& image) {
    std::vector<Fingerprint> prints = {FingerprintOf(image)};
    PlateSearch plates;
    if (const std::optional<ImageView> drawing = plates.Without(image)) {
        prints.push_back(FingerprintOf(*drawing));
    }
    return prints;
}

int ShapeDistance(const Fingerprint& a, const Fingerprint& b) {
    // A strong positive coefficient against a weak one differs in both words. Masking with both
    // strong words leaves it to the second count, so it costs 1, not 3.
    return 2 * __builtin_popcountll((a.signs ^ b.signs) & a.strong & b.strong) +
           __builtin_popcountll(a.strong ^ b.strong);
}

int ColourDistance(const Fingerprint& a, const Fingerprint& b) {
    int worst = 0;
    for (size_t q = 0; q < 4; ++q) {
        const int blue = std::abs(ColourPart(a.colour, q, 0) - ColourPart(b.colour, q, 0));
        const int red = std::abs(ColourPart(a.colour, q, 1) - ColourPart(b.colour, q, 1));
        // Quadrants are not added up: differences of 10 and 45 give 45, so one quadrant that is
        // far off is enough to prevent a match.
        worst = std::max(worst, blue + red);
    }
    return worst;
}

bool Matches(const Fingerprint& a, const Fingerprint& b) {
    return ShapeDistance(a, b) <= kShapeMatchDistance &&
           ColourDistance(a, b) <= kColourMatchDistance;
}

bool IsWellFormed(const Fingerprint& fingerprint) {
    return (fingerprint.strong & ~kUsedBits) == 0 && (fingerprint.signs & ~fingerprint.strong) == 0;
}

}  // namespace vorn::icon
