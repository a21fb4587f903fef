// The reference icon module's walk of an executable's resources over an
// arbitrary file: the input is the file's bytes. Every resource it hands out,
// and every image of the main icon in every language, must lie inside the
// file; the images are distinct, smallest first and within the limits; the
// module's answer must be that of fingerprinting each image by hand; and a
// second walk must give the same answers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checks/byte_view.h"
#include "fingerprint.h"
#include "icon_check.h"
#include "icon_image.h"
#include "icon_list.h"
#include "main_icon.h"
#include "pe_resources.h"
#include "support/fuzz_env.h"

namespace {

using vorn::checks::ByteView;

constexpr size_t kMaxInput = 1 << 16;

// Does `part` lie inside `file`? (No bytes at all is no read.)
bool Inside(const ByteView& file, const ByteView& part) {
    if (part.Empty()) {
        return true;
    }
    const uintptr_t begin = reinterpret_cast<uintptr_t>(file.Data());
    const uintptr_t at = reinterpret_cast<uintptr_t>(part.Data());
    return at >= begin && part.Size() <= file.Size() && at - begin <= file.Size() - part.Size();
}

bool AllInside(const ByteView& file, const std::vector<ByteView>& parts) {
    for (const ByteView& part : parts) {
        if (!Inside(file, part)) {
            return false;
        }
    }
    return true;
}

bool Same(const std::vector<ByteView>& a, const std::vector<ByteView>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Data() != b[i].Data() || a[i].Size() != b[i].Size()) {
            return false;
        }
    }
    return true;
}

void CheckResources(const ByteView& file, const uint8_t* data, size_t size) {
    const std::optional<vorn::icon::PeResources> resources = vorn::icon::PeResources::Open(file);
    if (!resources) {
        return;
    }
    // A few ids, the input's last two bytes among them.
    const uint32_t last = size >= 2 ? data[size - 2] | uint32_t{data[size - 1]} << 8 : 0;
    for (uint32_t type : {vorn::icon::kRtGroupIcon, vorn::icon::kRtIcon}) {
        const std::optional<vorn::icon::ResourceType> resourceType = resources->Type(type);
        if (!resourceType) {
            continue;
        }
        std::vector<std::optional<uint64_t>> directories = {resourceType->First()};
        for (uint32_t id : {0u, 1u, 2u, last, 0xFFFFu, 0x80000001u}) {
            directories.push_back(resourceType->Numbered(id));
        }
        for (const std::optional<uint64_t>& directory : directories) {
            if (directory) {
                const std::vector<ByteView> languages = resources->Languages(*directory);
                FUZZ_CHECK(languages.size() <= vorn::icon::kMaxLanguages);
                FUZZ_CHECK(AllInside(file, languages));
            }
        }
    }
}

void CheckImages(const std::vector<ByteView>& images) {
    FUZZ_CHECK(images.size() <= vorn::icon::kMaxImages);
    uint64_t pixels = 0;
    uint64_t previous = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            FUZZ_CHECK(images[i].Data() != images[j].Data() ||
                       images[i].Size() != images[j].Size());
        }
        const std::optional<vorn::icon::ImageSize> imageSize = vorn::icon::PeekIconImage(images[i]);
        FUZZ_CHECK(imageSize.has_value());
        const uint64_t area = uint64_t{imageSize->width} * imageSize->height;
        FUZZ_CHECK(area >= previous);
        previous = area;
        pixels += area;
    }
    FUZZ_CHECK(pixels <= vorn::icon::kMaxPixels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const ByteView file(data, size);
    CheckResources(file, data, size);

    const std::vector<ByteView> images = vorn::icon::MainIconImages(file);
    FUZZ_CHECK(AllInside(file, images));
    FUZZ_CHECK(Same(images, vorn::icon::MainIconImages(file)));
    CheckImages(images);
    // A file that starts with "MZ" is taken for an executable.
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        FUZZ_CHECK(Same(vorn::icon::FileIconImages(file), images));
    }

    // Listing the file's own images makes the module flag it exactly when
    // one of them decodes; an empty list flags nothing.
    std::string list = vorn::icon::FormatIconListHeader();
    for (const ByteView& bytes : images) {
        if (const std::optional<vorn::icon::Image> image = vorn::icon::DecodeIconImage(bytes)) {
            const vorn::icon::Fingerprint print = vorn::icon::FingerprintOf(*image);
            FUZZ_CHECK(vorn::icon::IsWellFormed(print));
            FUZZ_CHECK(vorn::icon::ProbesOf(*image).front().print == print);
            list += vorn::icon::FormatIconListLine(print, "image");
        }
    }
    const vorn::icon::IconList own = vorn::icon::IconList::Parse(list);
    FUZZ_CHECK(vorn::icon::ShowsListedIcon(own, file) == !own.Empty());
    // The first image that decodes is tried first, as it is, against the
    // list in its order: its own entry, the first, at distance 0.
    const std::optional<vorn::icon::IconMatch> match = vorn::icon::FindListedIcon(own, file);
    FUZZ_CHECK(match.has_value() == !own.Empty());
    FUZZ_CHECK(!match || (match->entry == 0 && match->distance == 0));
    FUZZ_CHECK(!vorn::icon::ShowsListedIcon(vorn::icon::IconList(), file));
    return 0;
}
