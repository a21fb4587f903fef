// Text conversions of the scanner: UTF-8 for everything it prints, UTF-16
// for the paths it hands to the module.
#pragma once

#include <string>
#include <string_view>

#include "utf8.h"

namespace vorn::scan {

using vorn::text::Utf16ToUtf8;
using vorn::text::Utf8ToUtf16;

// The text as the body of a JSON string (without the quotes).
std::string JsonEscape(std::string_view text);

}  // namespace vorn::scan
