// The settings file "Vobrin.ini" beside the DLL.
#pragma once

#include <cstdint>
#include <string>

namespace vobrin {

struct Settings {
    // Lines of this level and above go to the log file: failures only by
    // default (an everyday scan writes some seven results and progress lines
    // of level 2 for every file it examines).
    int32_t level = 5;
    // The log file, UTF-8; relative to the DLL's folder unless absolute. Empty:
    // no log file.
    std::string file = "Vobrin.log";
    // The size the log file may reach before it is rotated; 0: no limit.
    uint64_t maxSize = 10u << 20;
    // How many rotated files ("<file>.1" the newest ... "<file>.<n>") are
    // kept, 1 to kMaxRotatedFiles.
    int32_t maxFiles = 3;
};

constexpr int32_t kMaxRotatedFiles = 100;

// Parses the text of a settings file: "key=value" lines, "#" or ";" starting a
// comment line, blanks around keys and values ignored, unknown keys,
// malformed lines and values out of range skipped (the default stays).
// "max_size" is a number of bytes, or of KiB, MiB or GiB with the suffix
// "K", "M" or "G".
Settings ParseSettings(const std::string& text);

}  // namespace vobrin
