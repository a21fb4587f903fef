// Where the icon module itself lies (module_dir_win.cpp, module_dir_posix.cpp).
#pragma once

#include <filesystem>
#include <optional>

namespace vorn::icon {

// The folder of the loaded icon module; nothing when it cannot be told.
std::optional<std::filesystem::path> ModuleDirectory();

}  // namespace vorn::icon
