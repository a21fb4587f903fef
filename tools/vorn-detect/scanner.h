// The whole run of vorn-detect over its arguments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::scan {

// `utf8Args` and `nativeArgs` are the same arguments after the program name,
// as UTF-8 and as the system gave them. Returns the exit status: 0 nothing
// found, 1 something found, 2 usage error or module not loadable.
int RunScanner(const std::vector<std::string>& utf8Args,
               const std::vector<std::filesystem::path>& nativeArgs);

}  // namespace vorn::scan
