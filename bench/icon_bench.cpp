// The reference icon module's answer per file, every image of the main icon
// in every language with fingerprint scheme 2, next to the module as it was
// (previous_icon_scheme.h) over the same files; and the same for one 64-pixel
// image. The files are held in memory: opening and mapping them costs both
// the same and is measured by the Detect benchmarks.
//
// The executables stand for what a folder of programs holds: some without
// an icon (as most DLLs), icons of two small images, classic icons of three
// sizes at 4, 8 and 32 bits, and modern icons of five sizes as 32-bit
// bitmaps with a 256-pixel PNG; each drawn from a generated program icon.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "checks/byte_view.h"
#include "fingerprint.h"
#include "icon_check.h"
#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_list.h"
#include "icon_samples.h"
#include "icon_transforms.h"
#include "pe_builder.h"
#include "previous_icon_scheme.h"
#include "resource_section.h"
#include "same_picture.h"

namespace vorn::bench {

namespace {

enum class Layout { kNone, kSmall, kClassic, kModern, kFolder };

constexpr uint32_t kFilesPerLayout = 48;

icon::IconImageBytes Bitmap(const icon::Image& image, uint16_t bits = 32) {
    return *icon::EncodeBitmapIconImage(image, bits);
}

std::string Program(Layout layout, uint32_t seed) {
    auto draw = [seed](uint32_t size) { return icon::DrawGeneratedApplicationIcon(seed, size); };
    std::vector<icon::IconImageBytes> images;
    switch (layout) {
        case Layout::kNone:
        case Layout::kFolder:
            return pe::PeBuilder::Image32()
                .Section(0x1000, 0x400, std::string(0x400, '\xCC'))
                .Build();
        case Layout::kSmall:
            images = {Bitmap(draw(16)), Bitmap(draw(32))};
            break;
        case Layout::kClassic:
            for (uint32_t size : {16u, 32u, 48u}) {
                images.push_back(Bitmap(icon::InSixteenColours(draw(size)), 4));
                images.push_back(Bitmap(icon::Posterized(draw(size), 6), 8));
                images.push_back(Bitmap(draw(size)));
            }
            break;
        case Layout::kModern:
            for (uint32_t size : {16u, 24u, 32u, 48u, 64u}) {
                images.push_back(Bitmap(draw(size)));
            }
            images.push_back(icon::EncodePngIconImage(draw(256)));
            break;
    }
    return icon::ImageWithResources(icon::IconResources(images)).Build();
}

// A folder's mix: half without an icon, then small, classic and modern
// icons in turn.
std::vector<std::string> Files(Layout layout) {
    std::vector<std::string> files;
    for (uint32_t i = 0; i < kFilesPerLayout; ++i) {
        if (layout != Layout::kFolder) {
            files.push_back(Program(layout, i));
        } else {
            const Layout kinds[] = {Layout::kNone,    Layout::kSmall, Layout::kNone,
                                    Layout::kClassic, Layout::kNone,  Layout::kModern};
            files.push_back(Program(kinds[i % 6], i));
        }
    }
    return files;
}

const icon::IconList& CurrentList() {
    static const icon::IconList list = icon::IconList::Parse(icon::IconListText());
    return list;
}

// The previous scheme's list: the document and the folder at 48 pixels.
const std::vector<uint64_t>& PreviousList() {
    static const std::vector<uint64_t> list = {PreviousFingerprint(icon::DrawDocumentIcon(48)),
                                               PreviousFingerprint(icon::DrawFolderIcon(48))};
    return list;
}

checks::ByteView View(const std::string& bytes) {
    return checks::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

template <bool kCurrent>
void BM_IconCheck(benchmark::State& state, Layout layout) {
    const std::vector<std::string> files = Files(layout);
    size_t next = 0;
    size_t flagged = 0;
    for (auto _ : state) {
        const checks::ByteView file = View(files[next]);
        const bool found = kCurrent ? icon::ShowsListedIcon(CurrentList(), file)
                                    : PreviousShowsListedIcon(PreviousList(), file);
        flagged += found ? 1 : 0;
        benchmark::DoNotOptimize(flagged);
        next = next + 1 == files.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["flagged"] = static_cast<double>(flagged);
}

void BM_IconCheckPerFile(benchmark::State& state, Layout layout) {
    BM_IconCheck<true>(state, layout);
}

void BM_IconCheckPerFilePrevious(benchmark::State& state, Layout layout) {
    BM_IconCheck<false>(state, layout);
}

// One 64-pixel PNG image decoded and fingerprinted as the module compares
// it (with the plate search), next to the previous scheme's hash.
template <bool kCurrent>
void IconImage64(benchmark::State& state) {
    std::vector<std::string> images;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        images.push_back(
            icon::EncodePngIconImage(icon::DrawGeneratedApplicationIcon(seed, 64)).bytes);
    }
    size_t next = 0;
    for (auto _ : state) {
        const std::optional<icon::Image> image = icon::DecodeIconImage(View(images[next]));
        if (kCurrent) {
            std::vector<icon::Probe> prints = icon::ProbesOf(*image);
            benchmark::DoNotOptimize(prints);
        } else {
            uint64_t print = PreviousFingerprint(*image);
            benchmark::DoNotOptimize(print);
        }
        next = next + 1 == images.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_IconImage64(benchmark::State& state) {
    IconImage64<true>(state);
}

void BM_IconImage64Previous(benchmark::State& state) {
    IconImage64<false>(state);
}

// What a palette image of a classic icon costs now that it is compared
// with the true-colour image of its size instead of being fingerprinted:
// its comparison with it (decoded, as the check holds both), at 4 bits (the
// 16 standard colours) and 8 (the 216-colour cube), next to a fingerprint
// with the plate search of an image of that size. A decoy's, another
// program icon's palette image, is known not to be the same picture once
// one pixel in 32 of the image differs.
void ComparePaletteImages(benchmark::State& state, bool decoy) {
    const auto bits = static_cast<uint16_t>(state.range(0));
    const auto size = static_cast<uint32_t>(state.range(1));
    struct Pair {
        std::string palette;
        icon::Image trueColour;
    };
    std::vector<Pair> pairs;
    for (uint32_t seed = 0; seed < 8; ++seed) {
        const icon::Image drawn = icon::DrawGeneratedApplicationIcon(decoy ? seed + 1 : seed, size);
        const icon::Image quantized =
            bits == 4 ? icon::InSixteenColours(drawn) : icon::Posterized(drawn, 6);
        pairs.push_back(
            {Bitmap(quantized, bits).bytes, icon::DrawGeneratedApplicationIcon(seed, size)});
    }
    std::vector<icon::DecodedPixels> decoded(pairs.size());
    std::vector<icon::ImageView> views;
    for (size_t k = 0; k < pairs.size(); ++k) {
        views.push_back(*decoded[k].Decode(View(pairs[k].palette)));
    }
    size_t next = 0;
    size_t same = 0;
    for (auto _ : state) {
        same += icon::ShowsQuantizedPicture(views[next], decoded[next].Palette(),
                                            decoded[next].PaletteEntries(), pairs[next].trueColour)
                    ? 1
                    : 0;
        benchmark::DoNotOptimize(same);
        next = next + 1 == pairs.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["same"] = static_cast<double>(same) / static_cast<double>(state.iterations());
}

void BM_PaletteImageComparison(benchmark::State& state) {
    ComparePaletteImages(state, false);
}

void BM_DecoyPaletteImageComparison(benchmark::State& state) {
    ComparePaletteImages(state, true);
}

void BM_IconImageFingerprint(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    std::vector<icon::Image> images;
    for (uint32_t seed = 0; seed < 8; ++seed) {
        images.push_back(icon::DrawGeneratedApplicationIcon(seed, size));
    }
    size_t next = 0;
    for (auto _ : state) {
        std::vector<icon::Probe> prints = icon::ProbesOf(images[next]);
        benchmark::DoNotOptimize(prints);
        next = next + 1 == images.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(BM_IconCheckPerFile, folder, Layout::kFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFilePrevious, folder, Layout::kFolder)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFile, none, Layout::kNone)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFilePrevious, none, Layout::kNone)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFile, small, Layout::kSmall)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFilePrevious, small, Layout::kSmall)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFile, classic, Layout::kClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFilePrevious, classic, Layout::kClassic)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFile, modern, Layout::kModern)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconCheckPerFilePrevious, modern, Layout::kModern)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconImage64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconImage64Previous)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteImageComparison)
    ->ArgsProduct({{4, 8}, {16, 32, 48}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecoyPaletteImageComparison)
    ->ArgsProduct({{4, 8}, {16, 32, 48}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconImageFingerprint)->Arg(16)->Arg(32)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace vorn::bench
