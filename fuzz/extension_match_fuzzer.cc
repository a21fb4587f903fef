// The inner-extension match over arbitrary paths and lists. The input is a
// flag byte; when its low bit is set, a 16-bit little-endian length and that
// many bytes of "extlist.dat" follow (otherwise there is no list file and the
// defaults apply); the rest is the path, in UTF-16LE units up to the first
// NUL. IsDecoyExtension must answer as the rule, stated afresh below, does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/extension_list.h"
#include "support/fuzz_env.h"

namespace {

constexpr size_t kMaxInput = 1 << 13;

char16_t Lower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The rule step by step: the first dot, the next one, then move on while a
// later dot follows; the text from the second-to-last dot up to the last one
// equals an entry when the two have the same length and agree unit by unit
// once A to Z are folded.
bool ExpectedMatch(const std::u16string& path, const std::vector<std::u16string>& entries) {
    const size_t none = std::u16string::npos;
    size_t prev = path.find(u'.');
    if (prev == none) {
        return false;
    }
    size_t last = path.find(u'.', prev + 1);
    if (last == none) {
        return false;
    }
    for (size_t next = path.find(u'.', last + 1); next != none; next = path.find(u'.', last + 1)) {
        prev = last;
        last = next;
    }
    const std::u16string inner = path.substr(prev, last - prev);
    for (const std::u16string& entry : entries) {
        if (entry.size() != inner.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < entry.size() && same; ++i) {
            same = Lower(entry[i]) == Lower(inner[i]);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::SetUpInstall(vorn::fuzz::Companions::kLogger);
    ExtensionList list;
    FUZZ_CHECK(!list.IsDecoyExtension(nullptr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput || size == 0) {
        return 0;
    }
    const std::string listFile = vorn::fuzz::NativeEngineDir() + "pim/extlist.dat";
    size_t at = 1;
    if ((data[0] & 1) != 0) {
        size_t length = size >= 3 ? (data[1] | size_t{data[2]} << 8) : 0;
        at = size >= 3 ? 3 : size;
        if (length > size - at) {
            length = size - at;
        }
        vorn::fuzz::WriteFile(listFile, data + at, length);
        at += length;
    } else {
        unlink(listFile.c_str());
    }
    std::u16string path;
    for (; at + 1 < size; at += 2) {
        const char16_t unit = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        if (unit == 0) {
            break;
        }
        path += unit;
    }

    ExtensionList list;
    const bool found = list.IsDecoyExtension(path.c_str());
    // The check loads the list first, whatever the path.
    FUZZ_CHECK(list.IsLoaded());
    FUZZ_CHECK(found == ExpectedMatch(path, list.Extensions()));
    return 0;
}
