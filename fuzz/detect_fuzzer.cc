// The whole detector over an arbitrary file: a new detector runs
// Detect(DF_ALL) on a file holding the input, named "sample.pdf.exe" in an
// install with the logging DLL and the icon module. Every bit must be the
// rule's answer for those bytes, nothing may escape, and no descriptor may
// stay open.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_env.h"
#include "support/pe_rules.h"
#include "vorn/detect_faker.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

const vorn::fuzz::ScratchFile& Sample() {
    // ".pdf" between the last two dots: a decoy extension of the default list.
    static const vorn::fuzz::ScratchFile file = vorn::fuzz::ScratchPath("sample.pdf.exe");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::SetUpInstall(vorn::fuzz::Companions::kLoggerAndIcon);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const vorn::fuzz::ScratchFile& file = Sample();
    vorn::fuzz::WriteFile(file.native, data, size);
    const vorn::fuzz::rules::Bytes bytes{data, static_cast<int64_t>(size)};
    // The icon module's answer follows the input, through a value whose low
    // byte alone decides (256 counts as no).
    const uint32_t iconAnswer = size % 3 == 0 ? 0 : size % 3 == 1 ? 0x100 : 0x101;
    vorn::fuzz::SetIconAnswer(iconAnswer);
    const int descriptors = vorn::fuzz::OpenDescriptors();

    int32_t expected = DF_EXTENSION;
    if ((iconAnswer & 0xFF) != 0) {
        expected |= DF_ICON;
    }
    if (vorn::fuzz::rules::EntryPointAnomaly(bytes)) {
        expected |= DF_ENTRYPOINT;
    }
    if (vorn::fuzz::rules::Bound(bytes)) {
        expected |= DF_BIND;
    }

    IDetectFaker* detector = nullptr;
    FUZZ_CHECK(CreateObject(&detector) == 1 && detector != nullptr);
    const long linesBefore = vorn::fuzz::LoggedLines();
    const int32_t result =
        detector->Detect(reinterpret_cast<const VornChar*>(file.product.c_str()), DF_ALL);
    FUZZ_CHECK(result == expected);
    // Every check that ran wrote its lines.
    FUZZ_CHECK(vorn::fuzz::LoggedLines() > linesBefore);
    FUZZ_CHECK(ReleaseObject(detector) == 1);
    FUZZ_CHECK(vorn::fuzz::OpenDescriptors() == descriptors);
    return 0;
}
