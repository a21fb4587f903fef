#include "previous_icon_scheme.h"

#include <algorithm>
#include <array>
#include <optional>

#include "icon_directory.h"
#include "low_frequencies.h"
#include "pe_resources.h"

namespace vorn::bench {

namespace {

constexpr size_t kCells = 32;
constexpr int kMatchDistance = 10;

uint32_t OverWhite(uint32_t channel, uint32_t alpha) {
    return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

std::vector<uint32_t> Grey(const icon::Image& image) {
    const size_t count = size_t{image.width} * image.height;
    std::vector<uint32_t> grey(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t alpha = image.rgba[4 * i + 3];
        const uint32_t r = OverWhite(image.rgba[4 * i], alpha);
        const uint32_t g = OverWhite(image.rgba[4 * i + 1], alpha);
        const uint32_t b = OverWhite(image.rgba[4 * i + 2], alpha);
        grey[i] = (299 * r + 587 * g + 114 * b + 500) / 1000;
    }
    return grey;
}

uint64_t Overlap(size_t pixel, size_t cell, size_t length) {
    const size_t start = std::max(pixel * kCells, cell * length);
    const size_t end = std::min(pixel * kCells + kCells, (cell + 1) * length);
    return end > start ? end - start : 0;
}

std::array<int64_t, kCells * kCells> Cells(const icon::Image& image) {
    const std::vector<uint32_t> grey = Grey(image);
    const size_t width = image.width;
    const size_t height = image.height;
    std::vector<uint64_t> rows(height * kCells, 0);
    for (size_t y = 0; y < height; ++y) {
        for (size_t cx = 0; cx < kCells; ++cx) {
            const size_t first = cx * width / kCells;
            const size_t last = std::min(width - 1, ((cx + 1) * width - 1) / kCells);
            uint64_t sum = 0;
            for (size_t x = first; x <= last; ++x) {
                sum += grey[y * width + x] * Overlap(x, cx, width);
            }
            rows[y * kCells + cx] = sum;
        }
    }
    std::array<int64_t, kCells * kCells> cells{};
    const uint64_t area = uint64_t{width} * height;
    for (size_t cy = 0; cy < kCells; ++cy) {
        const size_t first = cy * height / kCells;
        const size_t last = std::min(height - 1, ((cy + 1) * height - 1) / kCells);
        for (size_t cx = 0; cx < kCells; ++cx) {
            uint64_t sum = 0;
            for (size_t y = first; y <= last; ++y) {
                sum += rows[y * kCells + cx] * Overlap(y, cy, height);
            }
            cells[cy * kCells + cx] = static_cast<int64_t>((sum * 16 + area / 2) / area);
        }
    }
    return cells;
}

int Distance(uint64_t a, uint64_t b) {
    uint64_t diff = a ^ b;
    int count = 0;
    while (diff != 0) {
        diff &= diff - 1;
        ++count;
    }
    return count;
}

// The largest image of the first language entry of the first group.
std::optional<checks::ByteView> LargestImage(const checks::ByteView& file) {
    const std::optional<icon::PeResources> resources = icon::PeResources::Open(file);
    if (!resources) {
        return std::nullopt;
    }
    const std::optional<icon::ResourceType> groups = resources->Type(icon::kRtGroupIcon);
    const std::optional<icon::ResourceType> icons = resources->Type(icon::kRtIcon);
    if (!groups || !icons || !groups->First()) {
        return std::nullopt;
    }
    const std::vector<checks::ByteView> languages = resources->Languages(*groups->First());
    const std::optional<std::vector<icon::IconDirectoryEntry>> entries =
        languages.empty() ? std::nullopt : icon::ReadGroupIcon(languages.front());
    if (!entries) {
        return std::nullopt;
    }
    size_t best = 0;
    for (size_t i = 1; i < entries->size(); ++i) {
        const icon::IconDirectoryEntry& entry = (*entries)[i];
        const icon::IconDirectoryEntry& chosen = (*entries)[best];
        const uint64_t area = uint64_t{entry.width} * entry.height;
        const uint64_t chosenArea = uint64_t{chosen.width} * chosen.height;
        if (area > chosenArea || (area == chosenArea && entry.bitCount > chosen.bitCount)) {
            best = i;
        }
    }
    const std::optional<uint64_t> directory = icons->Numbered((*entries)[best].resourceId);
    const std::vector<checks::ByteView> images =
        directory ? resources->Languages(*directory) : std::vector<checks::ByteView>{};
    if (images.empty()) {
        return std::nullopt;
    }
    return images.front();
}

}  // namespace

uint64_t PreviousFingerprint(const icon::Image& image) {
    const std::array<int64_t, 64> dct = icon::LowFrequencies<kCells>(Cells(image));
    std::array<int64_t, 63> ac{};
    std::copy(dct.begin() + 1, dct.end(), ac.begin());
    std::nth_element(ac.begin(), ac.begin() + 31, ac.end());
    const int64_t median = ac[31];
    uint64_t bits = 0;
    for (int64_t coefficient : dct) {
        bits = (bits << 1) | (coefficient > median ? 1u : 0u);
    }
    return bits;
}

bool PreviousShowsListedIcon(const std::vector<uint64_t>& list, const checks::ByteView& file) {
    const std::optional<checks::ByteView> bytes = LargestImage(file);
    const std::optional<icon::Image> image = bytes ? icon::DecodeIconImage(*bytes) : std::nullopt;
    if (!image) {
        return false;
    }
    const uint64_t print = PreviousFingerprint(*image);
    return std::any_of(list.begin(), list.end(),
                       [&](uint64_t listed) { return Distance(listed, print) <= kMatchDistance; });
}

}  // namespace vorn::bench
