// The decoy-extension list read from an arbitrary "extlist.dat": the input is
// the file's bytes. The load must succeed, and the entries must be exactly
// those the reading rules give (text mode, pieces of at most 99 bytes, an
// entry cut at a NUL, LF and CR removed); none holds an LF or a CR or is
// longer than 99 units, and the file is closed afterwards.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/extension_list.h"
#include "platform/platform.h"
#include "support/fuzz_env.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;

// The file's bytes as the runtime's text mode hands them over: nothing from
// the first 0x1A on, and each CR directly followed by an LF read as that LF.
std::string TextModeBytes(const uint8_t* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        const bool crBeforeLf = data[i] == '\r' && i + 1 < size && data[i + 1] == '\n';
        if (!crBeforeLf) {
            out += static_cast<char>(data[i]);
        }
    }
    return out;
}

// The entries: the text read in pieces of at most 99 bytes, each ending after
// its first LF; a piece counts up to its first NUL and is taken when that is
// more than one byte.
std::vector<std::u16string> ExpectedEntries(const uint8_t* data, size_t size) {
    const std::string text = TextModeBytes(data, size);
    std::vector<std::u16string> entries;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && end - at < 99) {
            if (text[end++] == '\n') {
                break;
            }
        }
        const std::string piece = text.substr(at, end - at);
        at = end;
        const std::string counted = piece.substr(0, piece.find('\0'));
        if (counted.size() <= 1) {
            continue;
        }
        std::u16string entry = vorn::platform::ThreadAnsiToUtf16(counted.data(), counted.size());
        std::u16string kept;
        for (char16_t unit : entry) {
            if (unit != u'\n' && unit != u'\r') {
                kept += unit;
            }
        }
        entries.push_back(kept);
    }
    return entries;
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
    vorn::fuzz::WriteFile(vorn::fuzz::NativeEngineDir() + "pim/extlist.dat", data, size);
    const int descriptors = vorn::fuzz::OpenDescriptors();

    ExtensionList list;
    FUZZ_CHECK(list.LoadExtensionList());
    FUZZ_CHECK(list.IsLoaded());
    for (const std::u16string& entry : list.Extensions()) {
        FUZZ_CHECK(entry.find(u'\n') == std::u16string::npos);
        FUZZ_CHECK(entry.find(u'\r') == std::u16string::npos);
        FUZZ_CHECK(entry.size() <= 99);
    }
    FUZZ_CHECK(list.Extensions() == ExpectedEntries(data, size));
    FUZZ_CHECK(vorn::fuzz::OpenDescriptors() == descriptors);
    return 0;
}
