#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "source/folder.h"
#include "system/system_error.h"

namespace vorn::scan {

namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISLNK(mode)) {
        return EntryKind::kLink;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::kFolder;
    }
    if (S_ISREG(mode)) {
        return EntryKind::kFile;
    }
    return EntryKind::kOther;
}

// Why a folder's descriptor could not be had. The walk holds one for each
// folder on its way down, so a deep tree can use up the process's allowance.
Reason ReasonOfFolderError(std::string& message) {
    const bool allowance = errno == EMFILE;
    const Reason reason = ReasonOfLastError(message);
    if (allowance) {
        message = "too many open files: raise ulimit -n (" + message +
                  "; the walk holds a folder open for each level of the tree)";
    }
    return reason;
}

// Takes the descriptor of a folder just opened.
Reason Adopt(int fd, const NativePath& path, intptr_t& handle, NativePath& heldPath, FolderId& id,
             std::string& message) {
    if (fd < 0) {
        return ReasonOfFolderError(message);
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const Reason reason = ReasonOfLastError(message);
        close(fd);
        return reason;
    }
    handle = fd;
    heldPath = path;
    id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return Reason::kNone;
}

}  // namespace

Reason KindOfOperand(const NativePath& path, EntryKind& kind, std::string& message) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return ReasonOfLastError(message);
    }
    kind = KindOfMode(info.st_mode);
    return Reason::kNone;
}

void OpenFolder::Close() noexcept {
    if (m_handle >= 0) {
        close(static_cast<int>(m_handle));
        m_handle = -1;
    }
}

Reason OpenFolder::OpenOperand(const NativePath& path, OpenFolder& out, std::string& message) {
    OpenFolder folder;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Reason reason = Adopt(fd, path, folder.m_handle, folder.m_path, folder.m_id, message);
    if (reason == Reason::kNone) {
        out = std::move(folder);
    }
    return reason;
}

Reason OpenFolder::OpenChild(const NativePath& path, const NativePath& name, OpenFolder& out,
                             std::string& message) const {
    OpenFolder folder;
    // Relative to the folder held open, and never through a link: what was
    // listed as a folder may have been replaced since.
    const int fd = openat(static_cast<int>(m_handle), name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const Reason reason = Adopt(fd, path, folder.m_handle, folder.m_path, folder.m_id, message);
    if (reason == Reason::kNone) {
        out = std::move(folder);
    }
    return reason;
}

bool KindOfListed(int folder, const char* name, unsigned char type, FolderEntry& entry) {
    entry.kind = EntryKind::kOther;
    entry.failure = Reason::kNone;
    entry.message.clear();
    switch (type) {
        case DT_REG:
            entry.kind = EntryKind::kFile;
            return true;
        case DT_DIR:
            entry.kind = EntryKind::kFolder;
            return true;
        case DT_LNK:
            entry.kind = EntryKind::kLink;
            return true;
        case DT_UNKNOWN:
            break;
        default:
            return true;
    }
    // The listing does not say (some file systems never do): the system is
    // asked, and where it cannot tell, the entry is not known to be
    // anything: the system's reason, not "not a regular file".
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.kind = KindOfMode(info.st_mode);
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    entry.failure = ReasonOfLastError(entry.message);
    return true;
}

Reason OpenFolder::List(std::vector<FolderEntry>& entries, std::string& message) const {
    entries.clear();
    // The listing gets a descriptor of its own; the folder's stays for
    // opening the entries.
    const int fd = fcntl(static_cast<int>(m_handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return ReasonOfFolderError(message);
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const Reason reason = ReasonOfLastError(message);
        close(fd);
        return reason;
    }
    rewinddir(dir);
    Reason reason = Reason::kNone;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                reason = ReasonOfLastError(message);
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FolderEntry listed{name, EntryKind::kOther};
        if (!KindOfListed(static_cast<int>(m_handle), entry->d_name, entry->d_type, listed)) {
            continue;  // gone since it was listed
        }
        entries.push_back(std::move(listed));
    }
    closedir(dir);
    return reason;
}

}  // namespace vorn::scan
