// One line of the log file:
//   "<YYYY-MM-DD hh:mm:ss.mmm> [<thread id>] <level> <tag>: <text>\n"
// with the level "INFO" for 2, "ERROR" for 5 and "L<n>" otherwise, the tag
// and the text in UTF-8, and line breaks inside them written as "\n" and
// "\r".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vobrin_platform.h"

namespace vobrin {

struct LogLine {
    LocalTime time;
    uint32_t threadId;
    int32_t level;
    std::u16string_view module;
    std::u16string_view text;  // without the final line break
};

// The module ends its lines with a line break; the file and the tap add
// their own.
std::u16string_view WithoutFinalLineBreak(std::u16string_view text);

// The most bytes FormatLogLine can write for `line`.
size_t MaxLogLineSize(const LogLine& line);

// Writes the line, with its line break, at `out` (room for MaxLogLineSize
// bytes); returns how many bytes it wrote.
size_t FormatLogLine(const LogLine& line, char* out);

}  // namespace vobrin
