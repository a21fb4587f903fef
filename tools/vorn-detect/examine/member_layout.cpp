#include "examine/member_layout.h"

#include <cctype>
#include <cstddef>

namespace vorn::scan {

namespace {

constexpr size_t kMaxPartBytes = 200;
constexpr size_t kMaxParts = 32;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The length of the UTF-8 character at `at`, or 0 when no valid one starts
// there (overlong forms, surrogates and values past U+10FFFF included).
size_t CharLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
        return 0;
    }
    return length;
}

bool IsDeviceName(const std::string& part) {
    std::string stem;
    for (char c : part) {
        if (c == '.' || c == ' ') {
            break;
        }
        stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul" || stem == "conin$" ||
        stem == "conout$" || stem == "clock$") {
        return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '0' && stem[3] <= '9';
}

std::string SafePart(std::string_view raw) {
    std::string part;
    for (size_t at = 0; at < raw.size();) {
        const size_t length = CharLength(raw, at);
        const auto c = static_cast<unsigned char>(raw[at]);
        if (length == 0) {
            part += '_';
            ++at;
            continue;
        }
        const bool refused =
            length == 1 && (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' ||
                            c == '|' || c == '?' || c == '*');
        if (refused) {
            part += '_';
        } else {
            part.append(raw.substr(at, length));
        }
        at += length;
    }
    if (part == "..") {
        return "__";
    }
    if (part.size() > kMaxPartBytes) {
        // Keep the last extension (what the module's rule reads), and cut the
        // rest at a character's start.
        const size_t dot = part.rfind('.');
        std::string extension =
            dot != std::string::npos && part.size() - dot <= 16 ? part.substr(dot) : "";
        size_t keep = kMaxPartBytes - extension.size();
        while (keep > 0 && (static_cast<unsigned char>(part[keep]) & 0xC0) == 0x80) {
            --keep;
        }
        part = part.substr(0, keep) + extension;
    }
    if (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
        part.back() = '_';
    }
    if (IsDeviceName(part)) {
        part.insert(0, "_");
    }
    return part;
}

// How many units a part takes in a path: UTF-16 units on Windows, where a
// character of four UTF-8 bytes takes two and every other one, whose
// first byte is not a continuation byte, takes one; bytes natively.
size_t UnitsOf(const std::string& part) {
#if defined(_WIN32)
    size_t units = 0;
    for (const char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
    }
    return units;
#else
    return part.size();
#endif
}

size_t UnitsOf(const std::vector<std::string>& parts) {
    size_t units = 0;
    for (const std::string& part : parts) {
        units += 1 + UnitsOf(part);
    }
    return units;
}

}  // namespace

std::vector<std::string> FitMemberPath(std::vector<std::string> parts, size_t room) {
    if (parts.empty() || UnitsOf(parts) <= room) {
        return parts;
    }
    // The part holding the path's second-to-last dot, and where in it; with
    // fewer than two dots the rule reads nothing, and the last part stays
    // with its last extension, if any.
    size_t part = parts.size() - 1;
    size_t dot = parts.back().rfind('.');
    unsigned seen = 0;
    for (size_t i = parts.size(); i-- > 0 && seen < 2;) {
        for (size_t at = parts[i].size(); at-- > 0;) {
            if (parts[i][at] == '.' && ++seen == 2) {
                part = i;
                dot = at;
                break;
            }
        }
    }
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(part));
    if (UnitsOf(parts) > room) {
        std::string& first = parts.front();
        first = "_" + (dot == std::string::npos ? std::string() : first.substr(dot));
    }
    return parts;
}

std::vector<std::string> SafeMemberPath(std::string_view name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        const std::string_view raw = name.substr(start, end - start);
        if (!raw.empty() && raw != ".") {
            parts.push_back(SafePart(raw));
        }
        start = end + 1;
    }
    if (parts.empty()) {
        parts.push_back("_");
    }
    if (parts.size() > kMaxParts) {
        std::string last;
        for (size_t i = kMaxParts - 1; i < parts.size(); ++i) {
            last += (last.empty() ? "" : "_") + parts[i];
        }
        parts.resize(kMaxParts - 1);
        parts.push_back(SafePart(last));
    }
    return parts;
}

std::string_view MemberLeafName(std::string_view name) {
    size_t end = name.size();
    while (end > 0 && IsSeparator(name[end - 1])) {
        --end;
    }
    size_t start = end;
    while (start > 0 && !IsSeparator(name[start - 1])) {
        --start;
    }
    return name.substr(start, end - start);
}

}  // namespace vorn::scan
