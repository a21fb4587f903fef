#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/path_posix.h"

// A registry of plain files below the folder named by VORN_REGISTRY_ROOT: the
// key "A\B" of HKEY_LOCAL_MACHINE is the folder <root>/HKLM/A/B, and its value
// N the regular file N in that folder, holding the value's data bytes.

namespace vorn::platform {

namespace {

struct OpenKey {
    int fd;
};

// Closes a value file on every way out, an allocation failure included.
struct ValueFile {
    explicit ValueFile(int descriptor) : fd(descriptor) {}
    ~ValueFile() {
        if (fd >= 0) {
            close(fd);
        }
    }
    ValueFile(const ValueFile&) = delete;
    ValueFile& operator=(const ValueFile&) = delete;
    int fd;
};

OpenKey* AsKey(void* handle) {
    return static_cast<OpenKey*>(handle);
}

void CloseKey(void* handle) {
    close(AsKey(handle)->fd);
    delete AsKey(handle);
}

// A key or value name as one native file name; nothing when it cannot be one.
std::optional<std::string> EntryName(std::u16string_view name) {
    std::string native;
    if (name.empty() || !posix::AppendUtf8(name, native) || native == "." || native == ".." ||
        native.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return native;
}

// <root>/HKLM followed by the key's names; nothing when the store is not set
// or a name cannot be a file name (an empty one, "..", one holding "/").
std::optional<std::string> KeyFolder(const char16_t* subKey) {
    const char* root = getenv("VORN_REGISTRY_ROOT");
    if (root == nullptr || *root == '\0') {
        return std::nullopt;
    }
    std::string folder = std::string(root) + "/HKLM";
    std::u16string_view rest(subKey);
    while (!rest.empty()) {
        const size_t end = rest.find(u'\\');
        const std::optional<std::string> name = EntryName(rest.substr(0, end));
        if (!name) {
            return std::nullopt;
        }
        folder += '/';
        folder += *name;
        if (end == std::u16string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
        // A trailing backslash leaves an empty last name.
        if (rest.empty()) {
            return std::nullopt;
        }
    }
    return folder;
}

// Reads up to `limit` bytes and one more, so that a value that outgrew its
// size since it was measured still shows as too long.
bool ReadAll(int fd, uint32_t limit, std::string& data) {
    char chunk[512];
    while (data.size() <= limit) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        data.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

void RegistryKey::Close() noexcept {
    if (m_handle != nullptr) {
        CloseKey(m_handle);
    }
}

RegistryKey RegistryKey::OpenLocalMachine(const char16_t* subKey) {
    RegistryKey key;
    if (subKey == nullptr) {
        return key;
    }
    try {
        const std::optional<std::string> folder = KeyFolder(subKey);
        if (!folder) {
            return key;
        }
        const int fd = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return key;
        }
        OpenKey* state = new (std::nothrow) OpenKey{fd};
        if (state == nullptr) {
            close(fd);
            return key;
        }
        key.m_handle = state;
    } catch (const std::bad_alloc&) {
        // Out of memory for the names: the key does not open.
    }
    return key;
}

RegistryRead RegistryKey::QueryValue(const char16_t* name, void* buffer,
                                     uint32_t bufferBytes) const {
    // The unnamed (default) value has no file of its own here.
    if (m_handle == nullptr || buffer == nullptr || name == nullptr) {
        return RegistryRead::kFailed;
    }
    try {
        const std::optional<std::string> file = EntryName(name);
        if (!file) {
            return RegistryRead::kFailed;
        }
        const ValueFile value(openat(AsKey(m_handle)->fd, file->c_str(),
                                     O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat info;
        // A subkey of that name is not a value.
        if (value.fd < 0 || fstat(value.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            return RegistryRead::kFailed;
        }
        if (info.st_size > static_cast<off_t>(bufferBytes)) {
            return RegistryRead::kMoreData;
        }
        // Read aside first: a failed read leaves the caller's buffer untouched.
        std::string data;
        if (!ReadAll(value.fd, bufferBytes, data)) {
            return RegistryRead::kFailed;
        }
        if (data.size() > bufferBytes) {
            return RegistryRead::kMoreData;
        }
        if (!data.empty()) {
            std::memcpy(buffer, data.data(), data.size());
        }
        return RegistryRead::kOk;
    } catch (const std::bad_alloc&) {
        return RegistryRead::kFailed;
    }
}

}  // namespace vorn::platform
