/*
 * Turns UTF-16 Windows paths into UTF-8 native ones and finds files whose names differ only in
 * ASCII case. Text passes through the surrogate decoder and the byte encoder first, and only then
 * are separators rewritten. The case search is a separate second step that takes the converted
 * path and reads folders from disk, so a caller tries the converted path before paying for it.
 * Allocation failures in the two noexcept functions end as an empty result, because an escaping
 * exception would terminate the process.
 */
#include "platform/posix/path_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/platform.h"

namespace vorn::platform {

namespace posix {

namespace {

bool IsSeparator(char16_t ch) {
    return ch == u'\\' || ch == u'/';
}

bool IsAsciiLetter(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
// Surrogate values are not checked here, so the caller must have paired them already.
void AppendCodePoint(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    // Both names must end together, otherwise "map" would match "maps". Bytes outside A-Z are
    // compared as they are, so accented letters must match exactly.
    return i == a.size() && b[i] == '\0';
}

}  // namespace

std::optional<std::string> CaseInsensitiveMatch(const std::string& path) noexcept try {
    struct stat info;
    if (path.empty()) {
        return std::nullopt;
    }
    // Holds the part of the path already matched, in its on-disk spelling, with a trailing "/"
    // while more follows. It stays empty at the start of a relative path, which is why the folder
    // scan then opens ".".
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t at = path[0] == '/' ? 1 : 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) {
            continue;
        }
        std::string candidate = resolved + part;
        // An exact spelling wins over a scan, and a component once chosen is never reconsidered,
        // even if a later one fails to match.
        if (part != "." && part != ".." && lstat(candidate.c_str(), &info) != 0) {
            DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
            if (dir == nullptr) {
                return std::nullopt;
            }
            bool found = false;
            while (const dirent* entry = readdir(dir)) {
                if (SameIgnoringAsciiCase(part, entry->d_name)) {
                    // The name is copied before closedir, since the entry belongs to the directory
                    // stream.
                    candidate = resolved + entry->d_name;
                    found = true;
                    break;
                }
            }
            closedir(dir);
            if (!found) {
                return std::nullopt;
            }
        }
        resolved = candidate;
        if (end < path.size()) {
            resolved += '/';
        }
    }
    // An unchanged spelling gives the caller nothing new to try.
    if (resolved == path) {
        return std::nullopt;
    }
    return resolved;
} catch (...) {
    return std::nullopt;
}

// On failure the units before the bad one are already in the output, so callers must discard it.
bool AppendUtf8(std::u16string_view text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendCodePoint(unit, out);
            continue;
        }
        // A high surrogate must be followed by a low one.
        if (unit > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
            return false;
        }
        const char32_t high = unit - 0xD800u;
        const char32_t low = text[i + 1] - 0xDC00u;
        // For example, D83D DE00 gives high 0x3D and low 0x200, hence 0x1F600.
        AppendCodePoint(0x10000 + ((high << 10) | low), out);
        ++i;
    }
    return true;
}

std::optional<std::string> NativePath(const char16_t* path) noexcept {
    if (path == nullptr) {
        return std::nullopt;
    }
    std::u16string_view text(path);
    // UNC and device paths name nothing on this side.
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        return std::nullopt;
    }
    try {
        std::string native;
        if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == u':') {
            text.remove_prefix(2);
            // "X:" alone is the drive's current directory; "X:name" is
            // relative to it; "X:\name" keeps its separator and so starts at
            // the root.
            if (text.empty()) {
                native = ".";
            }
        }
        if (!AppendUtf8(text, native)) {
            return std::nullopt;
        }
        // A backslash byte never occurs inside a multi-byte UTF-8 sequence.
        for (char& ch : native) {
            if (ch == '\\') {
                ch = '/';
            }
        }
        return native;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace posix

bool PathExists(const char16_t* path) {
    const std::optional<std::string> native = posix::NativePath(path);
    if (!native) {
        return false;
    }
    struct stat info;
    if (stat(native->c_str(), &info) == 0) {
        return true;
    }
    const std::optional<std::string> match = posix::CaseInsensitiveMatch(*native);
    // The search accepts a dangling symbolic link, because it uses lstat; stat follows the link
    // and rejects it.
    return match && stat(match->c_str(), &info) == 0;
}

}  // namespace vorn::platform
