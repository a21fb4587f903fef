// The icon samples: files that show what the icon check reports, made from
// the icons the build draws.
#pragma once

#include <filesystem>
#include <string>

namespace vorn::icon {

// A program dressed in the document icon (16 and 32 pixels as 32-bit
// bitmaps, 48 as PNG): the reference icon module flags it.
std::string DocumentIconExecutable();
// A program with an ordinary application icon (16, 32 and 48 pixels as
// 32-bit bitmaps): not flagged.
std::string ApplicationIconExecutable();

// The drawn icons as .ico files as an icon theme ships them: the version
// drawn for 16 pixels and a 32-pixel image as 32-bit bitmaps, 48 and 256
// pixels as PNG.
std::string DocumentIco();
std::string FolderIco();

// An iconlist.dat listing every image of the two .ico files, as
// vorn-iconprint prints them.
std::string IconListText();

// Writes "document-icon.exe", "application-icon.exe", "document.ico",
// "folder.ico" and "iconlist.dat" into `folder` (which must exist).
// Throws std::runtime_error when a file cannot be written.
void WriteIconSamples(const std::filesystem::path& folder);

}  // namespace vorn::icon
