// What the scanner needs of the system besides the standard library: loading
// the module, its own folder, and the terminal. One implementation per target
// (host_system_win.cpp, host_system_posix.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace vorn::scan {

namespace fs = std::filesystem;

// The module's file name beside the scanner.
const char* DefaultModuleName();

// The folder of the running program.
fs::path ProgramDir();

// Loads a library by path; null on failure, with the system's reason in
// `error`. Never unloaded.
void* OpenLibrary(const fs::path& path, std::string& error);
// An export by name; null when there is none.
void* LibrarySymbol(void* library, const char* name);

// Sets stdout and stderr up for UTF-8 bytes written as they are (no line-end
// translation).
void PrepareOutput();
// True when stderr is a terminal (progress is shown only then).
bool StderrIsTerminal();

// The file name as UTF-8 (Windows names are UTF-16 underneath).
std::string PathToUtf8(const fs::path& path);
// A path from UTF-8 text; false when the text cannot name a file here.
bool PathFromUtf8(const std::string& text, fs::path& path);
// The path as the module takes it; false when it cannot be given as UTF-16.
bool PathToModule(const fs::path& path, std::u16string& out);

}  // namespace vorn::scan
