// The settings file "Vobrin.ini" beside the DLL.
#pragma once

#include <cstdint>
#include <string>

namespace vobrin {

struct Settings {
    // Lines of this level and above go to the log file.
    int32_t level = 2;
    // The log file, UTF-8; relative to the DLL's folder unless absolute. Empty:
    // no log file.
    std::string file = "Vobrin.log";
};

// Parses the text of a settings file: "key=value" lines, "#" or ";" starting a
// comment line, blanks around keys and values ignored, unknown keys and
// malformed lines skipped.
Settings ParseSettings(const std::string& text);

}  // namespace vobrin
