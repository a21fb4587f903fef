// The PE header reader and the entry-point check over an arbitrary file: the
// input is the file's bytes. GetPeInfo must succeed exactly when every byte it
// reads lies in the file and then deliver those bytes; CheckEntryPoint must
// give the rule's answer; no descriptor may stay open.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "checks/pe_checks.h"
#include "support/fuzz_env.h"
#include "support/pe_rules.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

const vorn::fuzz::ScratchFile& Sample() {
    static const vorn::fuzz::ScratchFile file = vorn::fuzz::ScratchPath("entry_point.bin");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::SetUpInstall(vorn::fuzz::Companions::kLogger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const vorn::fuzz::ScratchFile& file = Sample();
    vorn::fuzz::WriteFile(file.native, data, size);
    const vorn::fuzz::rules::Bytes bytes{data, static_cast<int64_t>(size)};
    const std::optional<vorn::fuzz::rules::PeHeaders> headers =
        vorn::fuzz::rules::ReadableHeaders(bytes);
    const int descriptors = vorn::fuzz::OpenDescriptors();

    std::unique_ptr<PeSectionHeader[]> sections;
    int32_t count = -1;
    uint32_t entry = 0xDEADBEEF;
    const bool read = GetPeInfo(file.product.c_str(), sections, count, entry);
    FUZZ_CHECK(read == headers.has_value());
    if (read) {
        FUZZ_CHECK(count == static_cast<int32_t>(headers->numberOfSections));
        FUZZ_CHECK(entry == headers->entryPoint);
        FUZZ_CHECK(sections != nullptr);
        if (count > 0) {
            FUZZ_CHECK(std::memcmp(sections.get(), data + headers->tableOffset,
                                   40 * static_cast<size_t>(count)) == 0);
        }
    } else {
        // Untouched on failure.
        FUZZ_CHECK(sections == nullptr && count == -1 && entry == 0xDEADBEEF);
    }
    sections.reset();

    FUZZ_CHECK(CheckEntryPoint(file.product.c_str()) ==
               vorn::fuzz::rules::EntryPointAnomaly(bytes));
    FUZZ_CHECK(vorn::fuzz::OpenDescriptors() == descriptors);
    return 0;
}
