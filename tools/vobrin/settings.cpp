/*
 * Parses the settings text in one pass: each line is cut out, trimmed, split at its first '=' and
 * handed to the parser its key calls for. The number parsers store a result only on success, and
 * ParseSettings ignores what they return, so a bad value leaves the field as it was. When a key is
 * repeated, its last acceptable value wins.
 */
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

bool ParseInt32(const std::string& value, int32_t least, int32_t most, int32_t& out) {
    // Needs its own test: for an empty string strtoll gives 0 with `end` at the terminator, which
    // would pass as a valid 0.
    if (value.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < least || parsed > most) {
        return false;
    }
    out = static_cast<int32_t>(parsed);
    return true;
}

// Digits, then an optional binary unit.
bool ParseSize(const std::string& value, uint64_t& out) {
    // strtoull skips blanks and takes a sign, turning "-1" into a huge number; requiring a digit
    // first rules that out.
    if (value.empty() || value[0] < '0' || value[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(value.c_str(), &end, 10);
    if (errno != 0) {
        return false;
    }
    unsigned shift = 0;
    const std::string unit = end;
    if (unit == "K" || unit == "k") {
        shift = 10;
    } else if (unit == "M" || unit == "m") {
        shift = 20;
    } else if (unit == "G" || unit == "g") {
        shift = 30;
    } else if (!unit.empty()) {
        return false;
    }
    // Tested before the shift so that no high bit is lost: with "G" the largest number accepted is
    // 2^34 - 1.
    if (parsed > (UINT64_MAX >> shift)) {
        return false;
    }
    out = static_cast<uint64_t>(parsed) << shift;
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
        // After a last line without a line break this is one past the text's size, which ends the
        // loop.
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
            ParseInt32(value, INT32_MIN, INT32_MAX, settings.level);
        } else if (key == "file") {
            // Unlike the numbers, an empty value is stored too, so "file=" replaces the default
            // name.
            settings.file = value;
        } else if (key == "max_size") {
            ParseSize(value, settings.maxSize);
        } else if (key == "max_files") {
            ParseInt32(value, 1, kMaxRotatedFiles, settings.maxFiles);
        }
    }
    return settings;
}

}  // namespace vobrin
