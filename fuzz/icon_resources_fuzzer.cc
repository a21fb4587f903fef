// The reference icon module's walk of an executable's resources over an
// arbitrary file: the input is the file's bytes. Every resource it hands out,
// and the main icon's image, must lie inside the file; the main icon's
// fingerprint must be that of decoding the image the walk chose; and a second
// walk must give the same answers.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "checks/byte_view.h"
#include "fingerprint.h"
#include "icon_image.h"
#include "main_icon.h"
#include "pe_resources.h"
#include "support/fuzz_env.h"

namespace {

using vorn::checks::ByteView;

constexpr size_t kMaxInput = 1 << 16;

// Does `part` lie inside `file`? (Nothing, or no bytes at all, is no read.)
bool Inside(const ByteView& file, const std::optional<ByteView>& part) {
    if (!part || part->Empty()) {
        return true;
    }
    const uintptr_t begin = reinterpret_cast<uintptr_t>(file.Data());
    const uintptr_t at = reinterpret_cast<uintptr_t>(part->Data());
    return at >= begin && part->Size() <= file.Size() && at - begin <= file.Size() - part->Size();
}

bool Same(const std::optional<ByteView>& a, const std::optional<ByteView>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->Data() == b->Data() && a->Size() == b->Size()));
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

    if (const std::optional<vorn::icon::PeResources> resources =
            vorn::icon::PeResources::Open(file)) {
        FUZZ_CHECK(Inside(file, resources->First(vorn::icon::kRtGroupIcon)));
        FUZZ_CHECK(Inside(file, resources->First(vorn::icon::kRtIcon)));
        // A few ids, the input's last two bytes among them.
        const uint32_t last = size >= 2 ? data[size - 2] | uint32_t{data[size - 1]} << 8 : 0;
        for (uint32_t id : {0u, 1u, 2u, last, 0xFFFFu, 0x80000001u}) {
            FUZZ_CHECK(Inside(file, resources->ById(vorn::icon::kRtIcon, id)));
            FUZZ_CHECK(Inside(file, resources->ById(vorn::icon::kRtGroupIcon, id)));
        }
    }

    const std::optional<ByteView> image = vorn::icon::PeMainIconImage(file);
    FUZZ_CHECK(Inside(file, image));
    FUZZ_CHECK(Same(image, vorn::icon::PeMainIconImage(file)));

    const std::optional<uint64_t> print = vorn::icon::PeIconFingerprint(file);
    std::optional<uint64_t> expected;
    if (image) {
        if (const std::optional<vorn::icon::Image> decoded = vorn::icon::DecodeIconImage(*image)) {
            expected = vorn::icon::IconFingerprint(*decoded);
        }
    }
    FUZZ_CHECK(print == expected);
    // A file that starts with "MZ" is taken for an executable.
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        FUZZ_CHECK(vorn::icon::FileIconFingerprint(file) == print);
    }
    return 0;
}
