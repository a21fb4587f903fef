// The icon module's own lines in the install's log, under the tag
// "VornDetectIcon": written through the install's logging DLL,
// <engine>\Vobrin.dll, the folder above the module's own (which is the
// engine's pim folder). The DLL is loaded on the first line and only when
// the module's folder is fully qualified (a drive root or a share), as the
// detector loads its companions; its factory is asked for a writer of
// version 2, then 1. Without one, lines are dropped.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::icon {

constexpr int32_t kLogError = 5;
inline constexpr const char16_t* kLogModule = u"VornDetectIcon";

// Writes one line of `level` when the writer wants that level. Never throws.
void WriteLogLine(int32_t level, const std::u16string& text);

}  // namespace vorn::icon
