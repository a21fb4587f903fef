// The reference icon module's reading of icon images and icon directories
// over arbitrary bytes: the input is taken as an image (PNG or bitmap), as
// RT_GROUP_ICON data and as an .ico file. A decoded image has a size within
// the limits, the size its header states, and exactly four bytes a pixel;
// directory entries have sides of 1 to 256; every image of an .ico file lies
// inside it; the same bytes decode to the same pixels, and the same pixels to
// the same well-formed fingerprints (with and without a plate), each time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "checks/byte_view.h"
#include "fingerprint.h"
#include "icon_alignment.h"
#include "icon_directory.h"
#include "icon_image.h"
#include "main_icon.h"
#include "plate.h"
#include "support/fuzz_env.h"

namespace {

using vorn::checks::ByteView;

constexpr size_t kMaxInput = 1 << 16;

// Has the C library fill every block it hands out with `fill` (glibc's
// M_PERTURB; under AddressSanitizer its allocator fills blocks itself), so
// that a decoder reading memory it never wrote sees it change.
void FillNewBlocksWith(int fill) {
#if defined(__GLIBC__)
    mallopt(M_PERTURB, fill);
#else
    (void)fill;
#endif
}

void CheckEntries(const std::optional<std::vector<vorn::icon::IconDirectoryEntry>>& entries) {
    if (!entries) {
        return;
    }
    FUZZ_CHECK(!entries->empty());
    for (const vorn::icon::IconDirectoryEntry& entry : *entries) {
        FUZZ_CHECK(entry.width >= 1 && entry.width <= 256);
        FUZZ_CHECK(entry.height >= 1 && entry.height <= 256);
    }
}

void CheckPrints(const vorn::icon::Image& image) {
    const vorn::icon::Fingerprint print = vorn::icon::FingerprintOf(image);
    FUZZ_CHECK(vorn::icon::IsWellFormed(print));
    FUZZ_CHECK(vorn::icon::FingerprintOf(image) == print);
    FUZZ_CHECK(vorn::icon::ShapeDistance(print, print) == 0);
    FUZZ_CHECK(vorn::icon::ColourDistance(print, print) == 0);
    FUZZ_CHECK(vorn::icon::RecolourDistance(print, print) == 0);
    const std::optional<vorn::icon::Image> bare = vorn::icon::WithoutPlate(image);
    vorn::icon::PlateSearch plates;
    const bool drawn = plates.Without(image).has_value();
    FUZZ_CHECK(drawn == bare.has_value());
    const std::optional<vorn::icon::ImageView> opened = plates.Opened();
    FUZZ_CHECK(!opened ||
               (drawn && opened->width == bare->width && opened->height == bare->height));
    const std::vector<vorn::icon::Probe> probes = vorn::icon::ProbesOf(image);
    // The image as it is, then its squares cut off at the edge, in their
    // order, then the drawing without its plate, then its figure opened.
    const vorn::icon::CutOffSquares cut = vorn::icon::EdgeCutSquares(image);
    FUZZ_CHECK(cut.count <= cut.squares.size());
    FUZZ_CHECK(cut.count == 0 ||
               (image.width <= vorn::icon::kMaxCutSide && image.height <= vorn::icon::kMaxCutSide));
    FUZZ_CHECK(probes.size() == 1 + cut.count + (bare ? 1u : 0u) + (opened ? 1u : 0u));
    FUZZ_CHECK(probes[0].print == print);
    // Its near coefficients are coefficients, and it lies at 0 from itself.
    FUZZ_CHECK((probes[0].nearBound >> 63) == 0 && (probes[0].leaning & ~probes[0].nearBound) == 0);
    FUZZ_CHECK(vorn::icon::ShapeDistance(print, probes[0]) == 0);
    // The relit probes: none for a faint figure, else one for each average
    // not near the figure's own, well formed, with the image's colour.
    const vorn::icon::Cells cells = vorn::icon::CellsOf(image);
    const vorn::icon::RelitProbes relit = vorn::icon::RelitProbesOf(cells);
    const std::optional<int64_t> average = vorn::icon::FigureLuma(cells);
    FUZZ_CHECK(!average || (*average >= 0 && *average <= 255));
    size_t averages = 0;
    for (int64_t target : vorn::icon::kRelitAverages) {
        averages += average && std::llabs(target - *average) >= vorn::icon::kMinRelitShift ? 1 : 0;
    }
    FUZZ_CHECK(relit.count == averages);
    for (size_t i = 0; i < relit.count; ++i) {
        FUZZ_CHECK(vorn::icon::IsWellFormed(relit.probes[i].print));
        FUZZ_CHECK(relit.probes[i].print.colour == print.colour);
        FUZZ_CHECK((relit.probes[i].leaning & ~relit.probes[i].nearBound) == 0);
    }
    for (size_t i = 0; i < cut.count; ++i) {
        FUZZ_CHECK(vorn::icon::IsWellFormed(probes[1 + i].print));
        FUZZ_CHECK(cut.squares[i].side >= 1);
    }
    if (bare) {
        // Reduced to at most 64 a side, or as it was.
        FUZZ_CHECK(bare->width >= 1 && bare->height >= 1);
        FUZZ_CHECK(bare->width <= image.width && bare->height <= image.height);
        FUZZ_CHECK((bare->width == image.width && bare->height == image.height) ||
                   (bare->width <= 64 && bare->height <= 64));
        FUZZ_CHECK(bare->rgba.size() == size_t{bare->width} * bare->height * 4);
        FUZZ_CHECK(probes[1 + cut.count].print == vorn::icon::FingerprintOf(*bare));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const ByteView bytes(data, size);

    // New heap blocks hold different bytes in each decoding: what comes out
    // must depend on the input alone.
    FillNewBlocksWith(0x11);
    const std::optional<vorn::icon::Image> image = vorn::icon::DecodeIconImage(bytes);
    FillNewBlocksWith(0xEE);
    const std::optional<vorn::icon::Image> again = vorn::icon::DecodeIconImage(bytes);
    FillNewBlocksWith(0);
    FUZZ_CHECK(image.has_value() == again.has_value());
    if (image) {
        FUZZ_CHECK(image->width == again->width && image->height == again->height);
        FUZZ_CHECK(image->rgba == again->rgba);
        FUZZ_CHECK(image->width >= 1 && image->width <= vorn::icon::kMaxIconSide);
        FUZZ_CHECK(image->height >= 1 && image->height <= vorn::icon::kMaxIconSide);
        FUZZ_CHECK(image->rgba.size() == size_t{image->width} * image->height * 4);
        const std::optional<vorn::icon::ImageSize> stated = vorn::icon::PeekIconImage(bytes);
        FUZZ_CHECK(stated && stated->width == image->width && stated->height == image->height);
        CheckPrints(*image);
    }

    CheckEntries(vorn::icon::ReadGroupIcon(bytes));
    CheckEntries(vorn::icon::ReadIcoDirectory(bytes));

    for (const ByteView& image : vorn::icon::IcoImages(bytes)) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
        const uintptr_t at = reinterpret_cast<uintptr_t>(image.Data());
        FUZZ_CHECK(image.Empty() ||
                   (at >= begin && image.Size() <= size && at - begin <= size - image.Size()));
        FUZZ_CHECK(vorn::icon::PeekIconImage(image).has_value());
    }
    return 0;
}
