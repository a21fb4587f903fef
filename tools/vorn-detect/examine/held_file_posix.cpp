#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "examine/held_file.h"
#include "system/system_error.h"

namespace vorn::scan {

namespace {

FileState StateOf(const struct stat& info) {
    FileState state;
    state.volume = static_cast<uint64_t>(info.st_dev);
    state.index = static_cast<uint64_t>(info.st_ino);
    state.size = static_cast<uint64_t>(info.st_size);
    state.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    state.links = static_cast<uint64_t>(info.st_nlink);
    return state;
}

// A read lease is granted only while no process has the file open for
// writing (a writable shared mapping included), and a later open for writing
// then waits until the lease is given back, when the hold ends: the native
// counterpart of the module's open that shares reading only. The kernel
// tells a lease holder of such an open with SIGIO, which would end the
// process: the open waits all the same, so the signal is not wanted.
// False when someone writes the file; true also where the system grants no
// lease (a file of another user, a file system without leases).
bool TakeReadLease(int fd) {
    static const bool ignored = [] {
        struct sigaction action = {};
        sigaction(SIGIO, nullptr, &action);
        if (action.sa_handler == SIG_DFL) {
            signal(SIGIO, SIG_IGN);
        }
        return true;
    }();
    (void)ignored;
    return fcntl(fd, F_SETLEASE, F_RDLCK) == 0 || (errno != EAGAIN && errno != EBUSY);
}

// The file systems whose files are made as they are read: the size each
// states is not what it holds (4096 for a few bytes of /sys, 0 or a
// machine's whole memory in /proc), and the checks map the size stated.
// The type is asked once for each file system in a row: the files of a
// folder nearly always share theirs, and asking costs a system call, as
// much as the container test's read of the file's first bytes. (A device
// number names one mounted file system for as long as it stays mounted.)
const char* MadeAsReadFileSystem(int fd, dev_t device) {
    constexpr long kSysfs = 0x62656572;  // SYSFS_MAGIC
    constexpr long kProc = 0x9fa0;       // PROC_SUPER_MAGIC
    thread_local bool haveOrdinary = false;
    thread_local dev_t ordinary = 0;
    if (haveOrdinary && device == ordinary) {
        return nullptr;
    }
    struct statfs system;
    if (fstatfs(fd, &system) != 0) {
        return nullptr;
    }
    if (static_cast<long>(system.f_type) == kSysfs) {
        return "/sys";
    }
    if (static_cast<long>(system.f_type) == kProc) {
        return "/proc";
    }
    haveOrdinary = true;
    ordinary = device;
    return nullptr;
}

}  // namespace

HeldFile::~HeldFile() {
    if (m_handle >= 0) {
        close(static_cast<int>(m_handle));
    }
}

Reason HeldFile::Open(const NativePath& path, std::string& message, bool followLink) {
    // The flags of the module's own open: a FIFO opens at once instead of
    // waiting for a writer, and is then refused as not a regular file.
    const int fd = open(
        path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (!followLink && errno == ELOOP) {
            message =
                "it was replaced by a link after its folder was read; links below a "
                "folder are not followed";
            return Reason::kChanged;
        }
        return ReasonOfLastError(message);
    }
    // The lease first: once it is granted no one can open the file for
    // writing, so the state read next is the one to compare with after the
    // examination (the system grants no lease on anything but a regular
    // file, and says so with an error that lets the hold go on).
    if (!TakeReadLease(fd)) {
        close(fd);
        message = "another process has it open for writing";
        return Reason::kSharing;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const unsigned long code = LastSystemError();
        close(fd);
        message = SystemMessage(code);
        return Reason::kOpenFailed;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        message = S_ISDIR(info.st_mode) ? "a folder" : "not a regular file";
        return Reason::kNotRegular;
    }
    // The checks map the size the file states: one that says 0 and yet
    // holds bytes (as the files of /proc do) would be read as empty.
    char first = 0;
    const ssize_t got = info.st_size == 0 ? pread(fd, &first, 1, 0) : 0;
    if (got != 0) {
        const unsigned long code = LastSystemError();
        close(fd);
        if (got > 0) {
            message = kHoldsBytesBeyondItsSize;
            return Reason::kNotRegular;
        }
        message = SystemMessage(code);
        return Reason::kOpenFailed;
    }
    if (const char* system = MadeAsReadFileSystem(fd, info.st_dev)) {
        close(fd);
        message = std::string("a file of ") + system + ", whose size (" +
                  std::to_string(info.st_size) + " bytes) is not what it holds";
        return Reason::kNotRegular;
    }
    m_handle = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    m_opened = StateOf(info);
    return Reason::kNone;
}

bool HeldFile::MayChangeWhileHeld() {
    return true;
}

bool HeldFile::State(FileState& state) const {
    struct stat info;
    if (m_handle < 0 || fstat(static_cast<int>(m_handle), &info) != 0) {
        return false;
    }
    state = StateOf(info);
    return true;
}

HeldFile::Naming HeldFile::NamedBy(const NativePath& path, const FileState& held) const {
    struct stat named;
    if (m_handle < 0 || stat(path.c_str(), &named) != 0) {
        return Naming::kNothing;
    }
    return static_cast<uint64_t>(named.st_dev) == held.volume &&
                   static_cast<uint64_t>(named.st_ino) == held.index
               ? Naming::kHeld
               : Naming::kAnother;
}

Reason HeldFile::CheckMappable(uint64_t /*size*/, std::string& /*message*/) const {
    return Reason::kNone;
}

size_t HeldFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    if (m_handle < 0 || offset > static_cast<uint64_t>(INT64_MAX)) {
        return 0;
    }
    const ssize_t got = pread(static_cast<int>(m_handle), buffer, size, static_cast<off_t>(offset));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace vorn::scan
