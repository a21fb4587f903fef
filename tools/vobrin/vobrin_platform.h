// What the logging component needs of the system: its own folder, thread ids,
// the local time, and files opened for appending. One implementation per
// target (vobrin_platform_win.cpp, vobrin_platform_posix.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vobrin {

// The folder this DLL was loaded from, UTF-8, ending with a separator; empty
// when it cannot be told.
std::string ModuleDir();

// True for a path that does not depend on the current folder.
bool IsAbsolutePath(const std::string& utf8Path);

// The calling thread's system id.
uint32_t CurrentThreadId();

// The local time as "YYYY-MM-DD hh:mm:ss.mmm".
std::string LocalTimestamp();

// Opens a file for appending in binary mode (UTF-8 path); null on failure.
std::FILE* OpenForAppend(const std::string& utf8Path);

// Reads a whole small file (UTF-8 path); false when it cannot be read.
bool ReadWholeFile(const std::string& utf8Path, std::string& out);

}  // namespace vobrin
