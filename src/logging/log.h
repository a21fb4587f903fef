// The two log calls every part of the module uses.
#pragma once

#include <cstdint>

enum : int32_t {
    LOG_INFO = 2,   // results and progress
    LOG_ERROR = 5,  // failures
};

// The module tag every line carries.
inline constexpr const char16_t* kLogModule = u"VornDetectFacker";

// Creates the process's log client if there is none yet.
void GetLogInstance();

// Writes one line through the logging DLL's writer. `format` is a UTF-16 format
// for the runtime's wide formatting ("%s" takes a UTF-16 string). A line whose
// level the writer does not want is neither formatted nor allocated. Never
// throws; a line that cannot be written is dropped.
void Log(int32_t level, const char16_t* module, const char16_t* format, ...);
void LogInfo(const char16_t* module, const char16_t* format, ...);
