#include "open_handles.h"

#if defined(_WIN32)
#include <windows.h>
#endif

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
    // The listing's own descriptor is counted every time alike.
    long count = 0;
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
    return true;
#else
    const fs::path target = fs::canonical(file);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored) == target) {
            return false;
        }
    }
    return true;
#endif
}

}  // namespace vorn::test
