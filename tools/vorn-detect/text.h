// Text conversions of the scanner: UTF-8 for everything it prints, UTF-16
// for the paths it hands to the module.
#pragma once

#include <string>
#include <string_view>

namespace vorn::scan {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; false (and `out` unspecified) for bytes that are not UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

// The text as the body of a JSON string (without the quotes).
std::string JsonEscape(std::string_view text);

}  // namespace vorn::scan
