#include <windows.h>

#include "source/folder.h"
#include "system/host_system.h"
#include "system/system_error.h"

namespace vorn::scan {

namespace {

// The walk itself may go deeper than MAX_PATH; the files it finds there are
// then reported as too long for the module (names.h), not lost.
std::wstring ExtendedForm(const NativePath& path) {
    const std::wstring& plain = path;
    if (plain.size() < 240 || plain.compare(0, 4, L"\\\\?\\") == 0) {
        return plain;
    }
    const DWORD size = GetFullPathNameW(plain.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return plain;
    }
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(plain.c_str(), size, &full[0], nullptr);
    if (n == 0 || n >= size) {
        return plain;
    }
    full.resize(n);
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

EntryKind KindOfAttributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return EntryKind::kLink;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::kFolder;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return EntryKind::kOther;
    }
    return EntryKind::kFile;
}

// Opens a folder for holding: every kind of sharing, so that holding it
// keeps no one from changing the folder.
HANDLE OpenForHolding(const NativePath& path, DWORD flags) {
    return CreateFileW(ExtendedForm(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

}  // namespace

Reason KindOfOperand(const NativePath& path, EntryKind& kind, std::string& message) {
    HANDLE handle = OpenForHolding(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return ReasonOfLastError(message);
    }
    Reason reason = Reason::kNone;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        kind = EntryKind::kOther;
    } else {
        FILE_BASIC_INFO basic;
        if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
            // Reached through any link: what it leads to counts.
            kind = KindOfAttributes(basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_REPARSE_POINT});
        } else {
            reason = ReasonOfLastError(message);
        }
    }
    CloseHandle(handle);
    return reason;
}

void OpenFolder::Close() noexcept {
    if (m_handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
        m_handle = -1;
    }
}

namespace {

Reason Hold(const NativePath& path, DWORD flags, bool refuseLink, intptr_t& handle, FolderId& id,
            std::string& message) {
    HANDLE opened = OpenForHolding(path, flags);
    if (opened == INVALID_HANDLE_VALUE) {
        return ReasonOfLastError(message);
    }
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(opened, FileBasicInfo, &basic, sizeof basic)) {
        const Reason reason = ReasonOfLastError(message);
        CloseHandle(opened);
        return reason;
    }
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (refuseLink && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        CloseHandle(opened);
        message = "it is no longer a folder";
        return Reason::kChanged;
    }
    handle = reinterpret_cast<intptr_t>(opened);
    // The file index with the creation time: GetFileInformationByHandle's
    // volume serial number costs Wine half a millisecond a folder.
    id = {static_cast<uint64_t>(basic.CreationTime.QuadPart), FileIndexOf(opened)};
    return Reason::kNone;
}

}  // namespace

Reason OpenFolder::OpenOperand(const NativePath& path, OpenFolder& out, std::string& message) {
    OpenFolder folder;
    const Reason reason = Hold(path, 0, false, folder.m_handle, folder.m_id, message);
    if (reason == Reason::kNone) {
        folder.m_path = path;
        out = std::move(folder);
    }
    return reason;
}

Reason OpenFolder::OpenChild(const NativePath& path, const NativePath& /*name*/, OpenFolder& out,
                             std::string& message) const {
    // The link itself, not what it leads to: what was listed as a folder may
    // have been replaced by a junction since.
    OpenFolder folder;
    const Reason reason =
        Hold(path, FILE_FLAG_OPEN_REPARSE_POINT, true, folder.m_handle, folder.m_id, message);
    if (reason == Reason::kNone) {
        folder.m_path = path;
        out = std::move(folder);
    }
    return reason;
}

Reason OpenFolder::List(std::vector<FolderEntry>& entries, std::string& message) const {
    entries.clear();
    std::wstring pattern = ExtendedForm(m_path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            return Reason::kNone;  // nothing in it, not even "." (a drive's root)
        }
        return ReasonOfLastError(message);
    }
    Reason reason = Reason::kNone;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back({name, KindOfAttributes(data.dwFileAttributes)});
        }
    } while (FindNextFileW(find, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        reason = ReasonOfLastError(message);
    }
    FindClose(find);
    return reason;
}

}  // namespace vorn::scan
