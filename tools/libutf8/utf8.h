// UTF-16 and UTF-8, for the tools and the tests: the module speaks UTF-16,
// terminals and files UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vorn::text {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same into `out`, which has room for kMaxUtf8PerUnit bytes per unit of
// `text`; returns the end of what was written.
constexpr size_t kMaxUtf8PerUnit = 3;
char* Utf16ToUtf8(std::u16string_view text, char* out);
// UTF-8 to UTF-16; false (and `out` unspecified) for bytes that are not UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

}  // namespace vorn::text
