#include "open_handles.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h.
#include <psapi.h>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

#if defined(_WIN32)
namespace {

// The entries of the system's handle table (SystemHandleInformation), as
// ntdll gives them.
struct SystemHandleEntry {
    ULONG processId;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct SystemHandleTable {
    ULONG count;
    SystemHandleEntry entries[1];
};
typedef LONG(NTAPI* PFN_QUERY_SYSTEM_INFORMATION)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// This process's entries in the system's handle table.
long HandlesInSystemTable() {
    auto query = reinterpret_cast<PFN_QUERY_SYSTEM_INFORMATION>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) {
        return -1;
    }
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) {
            return -1;
        }
        break;
    }
    const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    const DWORD self = GetCurrentProcessId();
    long count = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        if (table->entries[i].processId == self) {
            ++count;
        }
    }
    return count;
}

std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& ch : text) {
        if (ch >= L'A' && ch <= L'Z') {
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
        }
    }
    return text;
}

// True when a view of `file` is mapped in this process. The system names a
// view's file by its device ("\Device\HarddiskVolume1\...", under Wine
// "\??\C:\..."), so the names are compared after the drive.
bool ViewOfFileIsMapped(const fs::path& file) {
    const fs::path absolute = fs::absolute(file).make_preferred();
    const std::wstring tail =
        LowerAscii(absolute.root_directory().wstring() + absolute.relative_path().wstring());
    MEMORY_BASIC_INFORMATION info;
    uintptr_t at = 0;
    while (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == sizeof info) {
        if (info.Type == MEM_MAPPED) {
            wchar_t name[MAX_PATH * 4];
            const DWORD n =
                GetMappedFileNameW(GetCurrentProcess(), info.BaseAddress, name, MAX_PATH * 4);
            const std::wstring mapped = LowerAscii(std::wstring(name, n));
            if (mapped.size() >= tail.size() &&
                mapped.compare(mapped.size() - tail.size(), tail.size(), tail) == 0) {
                return true;
            }
        }
        const uintptr_t next = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (next <= at) {
            break;  // the end of the address space
        }
        at = next;
    }
    return false;
}

}  // namespace
#else
namespace {

// The file-backed regions of this process's address space, as
// /proc/self/maps lists them: device (major, minor) and inode of each.
struct MappedRegion {
    unsigned major;
    unsigned minor;
    unsigned long inode;
};

std::vector<MappedRegion> MappedFileRegions() {
    std::vector<MappedRegion> regions;
    std::ifstream maps("/proc/self/maps");
    // Without the listing nothing can be said about views, and none must be
    // taken for absent (the descriptor listing throws alike).
    if (!maps) {
        throw std::runtime_error("cannot read /proc/self/maps");
    }
    std::string line;
    while (std::getline(maps, line)) {
        // address perms offset major:minor inode [path]
        std::istringstream fields(line);
        std::string address;
        std::string perms;
        std::string offset;
        std::string device;
        unsigned long inode = 0;
        if (!(fields >> address >> perms >> offset >> device >> inode) || inode == 0) {
            continue;
        }
        const size_t colon = device.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        regions.push_back({static_cast<unsigned>(std::stoul(device.substr(0, colon), nullptr, 16)),
                           static_cast<unsigned>(std::stoul(device.substr(colon + 1), nullptr, 16)),
                           inode});
    }
    return regions;
}

}  // namespace
#endif

long OpenHandleCount() {
#if defined(_WIN32)
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count)) {
        return -1;
    }
    // Wine answers 0 whatever the process holds; its handle table is exact.
    return count != 0 ? static_cast<long>(count) : HandlesInSystemTable();
#else
    // The listing's own descriptor is counted every time alike. A region of a
    // mapped file counts too: a view left mapped holds the file as a
    // descriptor does.
    long count = static_cast<long>(MappedFileRegions().size());
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        (void)fd;
        ++count;
    }
    return count;
#endif
}

bool NobodyHoldsOpen(const fs::path& file) {
#if defined(_WIN32)
    HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(h);
    // Wine lets a file be opened, even removed, while a view of it is mapped.
    return !ViewOfFileIsMapped(file);
#else
    const fs::path target = fs::canonical(file);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored) == target) {
            return false;
        }
    }
    struct stat info;
    if (stat(target.c_str(), &info) != 0) {
        return false;
    }
    for (const MappedRegion& region : MappedFileRegions()) {
        if (region.major == major(info.st_dev) && region.minor == minor(info.st_dev) &&
            region.inode == info.st_ino) {
            return false;
        }
    }
    return true;
#endif
}

}  // namespace vorn::test
