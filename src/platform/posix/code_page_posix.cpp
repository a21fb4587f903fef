#include "platform/platform.h"

// The ANSI code page of an English Windows (and of Wine's default locale) is
// Windows-1252: Latin-1 except for 0x80 to 0x9F. The five bytes it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same value, as MultiByteToWideChar maps them.

namespace vorn::platform {

namespace {

constexpr char16_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

std::u16string ThreadAnsiToUtf16(const char* text, size_t length) {
    std::u16string result;
    if (text == nullptr) {
        return result;
    }
    result.resize(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        result[i] = byte >= 0x80 && byte <= 0x9F ? kWindows1252From80[byte - 0x80] : char16_t{byte};
    }
    return result;
}

}  // namespace vorn::platform
