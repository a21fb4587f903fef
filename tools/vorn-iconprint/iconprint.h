// vorn-iconprint [--mirrored] [--label TEXT] FILE...: the lines iconlist.dat
// holds for the icons of the files: the scheme line, then for each file a
// line for each image of its icon (every image of an .ico file, of an
// executable's main icon in every language, or a PNG file's one image),
// labelled with the file's name (or TEXT) and the image's size; with
// --mirrored also the line of each image with left and right exchanged. A
// theme draws an icon anew for each size, one PNG file a size: --label
// gives all of them one label, and --theme DIR NAME finds every size of the
// theme's icon NAME (each NAME.png below DIR, one a size, smallest first)
// and labels them "NAME (theme)", leaving out a size drawn as another
// figure than the icon's own (size_figures.h) with a message, unless
// --all-sizes.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

namespace vorn::iconprint {

// Exit statuses.
constexpr int kAllPrinted = 0;
constexpr int kSomeWithoutIcon = 1;  // or unreadable; the others are printed
constexpr int kUsage = 2;

// Runs the tool on its arguments (without the program name): lines to
// `out`, messages to `err`.
int Run(const std::vector<std::filesystem::path>& arguments, std::ostream& out, std::ostream& err);

}  // namespace vorn::iconprint
