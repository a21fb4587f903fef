#include <windows.h>

#include "examine/held_file.h"
#include "system/host_system.h"
#include "system/system_error.h"

namespace vorn::scan {

namespace {

// Below this size a view always fits; above it the scanner tries one first.
constexpr uint64_t kProbeFrom = 64ull << 20;

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

HeldFile::~HeldFile() {
    if (m_handle != -1) {
        CloseHandle(AsHandle(m_handle));
    }
}

// A link that replaced a listed file is not told apart here: under Wine a
// Unix link looks like the file it leads to (see the README).
Reason HeldFile::Open(const NativePath& path, std::string& message, bool /*followLink*/) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return ReasonOfLastError(message);
    }
    // (GetFileInformationByHandle would ask for the volume's serial number
    // too, which costs Wine half a millisecond.)
    FILE_STANDARD_INFO standard;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        standard.Directory) {
        CloseHandle(handle);
        message = "not a regular file";
        return Reason::kNotRegular;
    }
    // The checks map the size the file states: one that says 0 and yet
    // holds bytes (under Wine the files of /proc) would be read as empty.
    char first = 0;
    DWORD got = 0;
    if (standard.EndOfFile.QuadPart == 0 &&
        (!ReadFile(handle, &first, 1, &got, nullptr) || got != 0)) {
        const unsigned long code = LastSystemError();
        CloseHandle(handle);
        if (got != 0) {
            message = kHoldsBytesBeyondItsSize;
            return Reason::kNotRegular;
        }
        message = SystemMessage(code);
        return Reason::kOpenFailed;
    }
    m_handle = reinterpret_cast<intptr_t>(handle);
    m_size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    return Reason::kNone;
}

bool HeldFile::MayChangeWhileHeld() {
    // Held without sharing writing or deleting: no one can write, truncate,
    // rename or remove it (a writer that came first makes the open fail).
    return false;
}

bool HeldFile::State(FileState& state) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (m_handle == -1 || !GetFileInformationByHandle(AsHandle(m_handle), &info)) {
        return false;
    }
    state.volume = info.dwVolumeSerialNumber;
    state.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    state.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state.modified =
        static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                             info.ftLastWriteTime.dwLowDateTime);
    state.changed = 0;
    state.links = info.nNumberOfLinks;
    return true;
}

HeldFile::Naming HeldFile::NamedBy(const NativePath& path, const FileState& /*held*/) const {
    // The hold shares no deletion, so nobody can rename or delete the file
    // itself; but a folder on its path can be renamed (under Wine by a
    // Windows program too) or exchanged by a Unix process. What the name
    // opens now is compared by its index: the exchanged folder lies on the
    // same volume (a link to another would have to give the very index).
    HANDLE named = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const unsigned long code = LastSystemError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Naming::kNothing
                                                                            : Naming::kHeld;
    }
    const uint64_t held = FileIndexOf(AsHandle(m_handle));
    const uint64_t now = FileIndexOf(named);
    CloseHandle(named);
    return held == 0 || now == 0 || now == held ? Naming::kHeld : Naming::kAnother;
}

Reason HeldFile::CheckMappable(uint64_t size, std::string& message) const {
    if (size < kProbeFrom) {
        return Reason::kNone;
    }
    // The module maps each file whole, one view at a time; a view this
    // process cannot place now, the module could not place either.
    HANDLE mapping = CreateFileMappingW(AsHandle(m_handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        message = "cannot map: " + SystemMessage(LastSystemError());
        return Reason::kTooLarge;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    Reason reason = Reason::kNone;
    if (view == nullptr) {
        message = std::to_string(size) + " bytes do not fit in the address space of this " +
                  std::to_string(sizeof(void*) * 8) +
                  "-bit process: " + SystemMessage(LastSystemError());
        reason = Reason::kTooLarge;
    } else {
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return reason;
}

size_t HeldFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    if (m_handle == -1 || size > 0xFFFFFFFFu) {
        return 0;
    }
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(AsHandle(m_handle), buffer, static_cast<DWORD>(size), &got, &at)) {
        return 0;
    }
    return got;
}

}  // namespace vorn::scan
