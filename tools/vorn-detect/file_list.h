// The files a scan examines: the PATH operands, with every folder among them
// walked recursively.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn::scan {

namespace fs = std::filesystem;

struct ScanFile {
    std::string display;        // UTF-8, as printed
    std::u16string modulePath;  // as handed to Detect
};

struct WalkRoot {
    fs::path path;      // as given
    std::string label;  // UTF-8, what the given path is printed as
};

// Appends the files of `root` to `files`: the root itself when it is a file;
// for a folder every regular file below it, depth first, each folder's
// entries in the byte order of their UTF-8 names. Symbolic links below a
// folder are skipped, as is anything neither a file nor a folder. Names below
// a folder are printed as the label, `separator`, and the names below it
// joined by `separator`. Problems (an unreadable folder, a name the module
// cannot be given) go to `warn`, and the walk goes on.
void CollectFiles(const WalkRoot& root, char separator, std::vector<ScanFile>& files,
                  const std::function<void(const std::string&)>& warn);

}  // namespace vorn::scan
