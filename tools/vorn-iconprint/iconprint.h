// vorn-iconprint FILE...: for each file, the line iconlist.dat would hold for
// its icon (an .ico file's largest image, or an executable's main icon),
// labelled with the file's name.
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
