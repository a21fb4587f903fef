#include "icon_list.h"

#include "fingerprint.h"

namespace vorn::icon {

namespace {

constexpr size_t kHexDigits = 16;

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// An entry from a trimmed, non-empty line that is no comment.
bool ParseEntry(std::string_view line, IconListEntry& entry) {
    if (line.size() <= kHexDigits || (line[kHexDigits] != ' ' && line[kHexDigits] != '\t')) {
        return false;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < kHexDigits; ++i) {
        const int digit = HexValue(line[i]);
        if (digit < 0) {
            return false;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    // The line is trimmed, so a label follows the separator.
    entry.fingerprint = value;
    entry.label = std::string(Trim(line.substr(kHexDigits)));
    return true;
}

}  // namespace

IconList IconList::Parse(std::string_view text) {
    IconList list;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        IconListEntry entry;
        if (ParseEntry(line, entry)) {
            list.m_entries.push_back(std::move(entry));
        } else {
            ++list.m_rejected;
        }
    }
    return list;
}

bool IconList::Matches(uint64_t fingerprint) const {
    for (const IconListEntry& entry : m_entries) {
        if (FingerprintDistance(entry.fingerprint, fingerprint) <= kMatchDistance) {
            return true;
        }
    }
    return false;
}

std::string FormatIconListLine(uint64_t fingerprint, std::string_view label) {
    static const char kDigits[] = "0123456789abcdef";
    std::string line(kHexDigits, '0');
    for (size_t i = 0; i < kHexDigits; ++i) {
        line[kHexDigits - 1 - i] = kDigits[(fingerprint >> (4 * i)) & 0xF];
    }
    line += ' ';
    line += label;
    line += '\n';
    return line;
}

}  // namespace vorn::icon
