// Builders of fuzz inputs that the seed generator and the regression cases
// share.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::fuzz {

// A region of `size` bytes `background` with an "MZ" at `at` whose
// e_lfanew is `lfanew` and, where that leads inside the region, "PE\0\0".
inline std::string Region(size_t size, size_t at, int32_t lfanew, char background = '\0') {
    std::string region(size, background);
    region[at] = 'M';
    region[at + 1] = 'Z';
    for (size_t k = 0; k < 4; ++k) {
        region[at + 60 + k] = static_cast<char>((static_cast<uint32_t>(lfanew) >> (8 * k)) & 0xFF);
    }
    const int64_t pe = static_cast<int64_t>(at) + lfanew;
    if (pe >= 0 && pe + 4 <= static_cast<int64_t>(size)) {
        region.replace(static_cast<size_t>(pe), 4, std::string("PE\0\0", 4));
    }
    return region;
}

inline std::string Utf16Le(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// An input of the inner-extension target: the flag byte, with a list file
// when `list` is given, then the path.
inline std::string MatchInput(const std::u16string& path, const std::string* list = nullptr) {
    std::string input;
    if (list != nullptr) {
        input += '\x01';
        input += static_cast<char>(list->size() & 0xFF);
        input += static_cast<char>((list->size() >> 8) & 0xFF);
        input += *list;
    } else {
        input += '\x00';
    }
    return input + Utf16Le(path);
}

}  // namespace vorn::fuzz
