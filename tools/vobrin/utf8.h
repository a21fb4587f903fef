// UTF-16 to UTF-8 for the lines the writer receives.
#pragma once

#include <string>

namespace vobrin {

// Converts a NUL-terminated UTF-16 string; an unpaired surrogate becomes
// U+FFFD. A null pointer gives an empty string.
std::string Utf16ToUtf8(const char16_t* text);

}  // namespace vobrin
