// One line of the log file:
//   "<YYYY-MM-DD hh:mm:ss.mmm> [<thread id>] <level> <tag>: <text>\n"
// with the level "INFO" for 2, "ERROR" for 5 and "L<n>" otherwise, and line
// breaks inside the tag and the text written as "\n" and "\r".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vobrin_platform.h"

namespace vobrin {

// Appends the line to `out`.
void AppendLogLine(std::string& out, const LocalTime& time, uint32_t threadId, int32_t level,
                   std::string_view module, std::string_view text);

// The module ends its lines with a line break; the file and the tap add
// their own.
void DropFinalLineBreak(std::string& text);

}  // namespace vobrin
