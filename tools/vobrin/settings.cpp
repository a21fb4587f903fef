#include "settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vobrin {

namespace {

std::string Trim(const std::string& text) {
    const char* const kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool ParseLevel(const std::string& value, int32_t& level) {
    if (value.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    level = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

Settings ParseSettings(const std::string& text) {
    Settings settings;
    size_t start = 0;
    // A UTF-8 byte order mark is allowed in front.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
    }
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "level") {
            ParseLevel(value, settings.level);
        } else if (key == "file") {
            settings.file = value;
        }
    }
    return settings;
}

}  // namespace vobrin
