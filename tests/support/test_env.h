// What the tests need of the machine they run on: scratch folders, files
// written byte for byte, the registry entries the module reads, and paths as
// the module sees them. One implementation per target (test_env_win.cpp,
// test_env_posix.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::test {

namespace fs = std::filesystem;

// The folder of the running test program, where the build puts every
// companion it makes.
fs::path ProgramDir();

// A new, empty scratch folder with a lower-case name (the module lower-cases
// the install directory it reads, so the whole path must survive that).
fs::path NewScratchDir();

// The path as the module is given it: "C:\..." style on both targets (the
// native platform maps a drive root to "/").
std::u16string ProductPath(const fs::path& path);

// Writes `bytes` to `path` exactly, creating parent folders.
void WriteBytes(const fs::path& path, std::string_view bytes);

// The App Paths keys the module reads, by index: 0 Brelmont.exe, 1 Osgarth.exe,
// 2 Dulvane.exe.
std::u16string AppPathsKey(int index);

// Removes the three App Paths keys (and, on the native target, points the
// registry stand-in at a fresh store below `scratch`).
void ResetRegistry(const fs::path& scratch);

// Creates the key; with a value, sets its "Path" value (a string) to it.
void SetAppPath(int index, const std::u16string* value);
void SetAppPath(int index, const std::u16string& value);
// Creates the key with no "Path" value.
void CreateAppPathsKey(int index);

// UTF-16 to UTF-8, for messages.
std::string ToUtf8(std::u16string_view text);

}  // namespace vorn::test
