// Windows-style UTF-16 paths, as the module builds them, turned into names of
// the native file system (UTF-8, "/"-separated).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform::posix {

// Appends `text` to `out` as UTF-8. False when `text` holds an unpaired
// surrogate, which no UTF-8 name can stand for. May throw std::bad_alloc.
bool AppendUtf8(std::u16string_view text, std::string& out);

// The native path for `path`: a drive prefix "X:\" or "X:/" becomes "/" (every
// drive is the root file system), "X:" followed by a name is relative to the
// working directory, and every backslash becomes "/". Nothing when `path` is
// null, is a UNC or device path ("\\server\...", "\\?\..."), holds an unpaired
// surrogate, or memory runs out; such a path never exists and never opens.
std::optional<std::string> NativePath(const char16_t* path) noexcept;

// Windows names are not case-sensitive. For a native path that does not exist
// as written: the existing path whose components differ from it only in the
// case of ASCII letters (the first such entry of each folder), or nothing.
// Callers try the path as written first, so only a miss pays for the search.
std::optional<std::string> CaseInsensitiveMatch(const std::string& path) noexcept;

}  // namespace vorn::platform::posix
