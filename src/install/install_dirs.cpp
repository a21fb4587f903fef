/*
 * Finds the install directory in the registry and derives the engine directory from it. Both
 * getters fill a cache string under the global lock and return a copy, so callers never touch the
 * shared strings. GetEngineDir calls GetInstallDir while holding that lock, which works because
 * the lock is recursive.
 */
#include "install/install_dirs.h"

#include <cstdint>

#include "logging/lockers.h"
#include "platform/platform.h"

namespace {

constexpr const char16_t* kAppPathsKeys[] = {
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Brelmont.exe",
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Osgarth.exe",
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dulvane.exe",
};

constexpr size_t kPathUnits = 260;

std::u16string& InstallDirCache() {
    static std::u16string s_installDir;
    return s_installDir;
}

std::u16string& EngineDirCache() {
    static std::u16string s_engineDir;
    return s_engineDir;
}

// The runtime's wide lower-casing in its default locale: A to Z only.
void LowerAscii(std::u16string& text) {
    for (char16_t& ch : text) {
        if (ch >= u'A' && ch <= u'Z') {
            ch = static_cast<char16_t>(ch - u'A' + u'a');
        }
    }
}

std::u16string ReadInstallDirFromRegistry() {
    char16_t buffer[kPathUnits] = {};
    for (const char16_t* subKey : kAppPathsKeys) {
        vorn::platform::RegistryKey key = vorn::platform::RegistryKey::OpenLocalMachine(subKey);
        if (!key.IsValid()) {
            continue;
        }
        // Only the first key that opens counts, with or without a "Path" value.
        if (key.QueryValue(u"Path", buffer, sizeof(buffer)) ==
            vorn::platform::RegistryRead::kMoreData) {
            // A value too long for the buffer leaves it undefined: no install.
            return std::u16string();
        }
        break;
    }
    // Counting stops at the first NUL or at 260 units, so a value stored without a terminator
    // cannot run past the buffer. A failed read leaves the zeroed buffer untouched and gives an
    // empty string.
    size_t length = 0;
    while (length < kPathUnits && buffer[length] != u'\0') {
        ++length;
    }
    return std::u16string(buffer, length);
}

}  // namespace

std::u16string GetInstallDir() {
    LockerGuard guard(&GlobalLock());
    std::u16string& cache = InstallDirCache();
    if (cache.empty()) {
        cache = ReadInstallDirFromRegistry();
        LowerAscii(cache);
    }
    return cache;
}

std::u16string GetEngineDir() {
    LockerGuard guard(&GlobalLock());
    std::u16string& cache = EngineDirCache();
    if (cache.empty()) {
        // The suffix makes the result non-empty, so even a lookup that found no install is kept.
        cache = GetInstallDir() + u"\\Kelda\\";
    }
    return cache;
}

bool IsFullyQualifiedPath(const std::u16string& path) {
    auto isSeparator = [](char16_t ch) { return ch == u'\\' || ch == u'/'; };
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return true;
    }
    const bool hasDriveLetter =
        path.size() >= 3 &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
        path[1] == u':';
    // "C:tool" fails here because 't' is no separator; "\Kelda\" has neither a second leading
    // separator nor a drive letter.
    return hasDriveLetter && isSeparator(path[2]);
}
