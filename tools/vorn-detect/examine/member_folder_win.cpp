#include <windows.h>

#include <memory>

#include "examine/member_folder.h"
#include "system/names.h"
#include "system/system_error.h"

namespace vorn::scan {

static_assert(kLongestMemberPath == MAX_PATH - 1, "the bound on a plain path");

namespace {

struct HandleClose {
    void operator()(void* handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleClose>;

std::string Words(DWORD error) {
    return SystemMessage(error);
}

NativePath NativeOf(const std::string& part) {
    NativePath native;
    if (!PathFromDisplay(part, native)) {
        native = L"_";  // the layout's parts are UTF-8: not reached
    }
    return native;
}

// The descriptor of a folder only the current user may use: one ACE that
// grants that user everything, inherited by what is made below, and marked
// protected so that the parent's inheritable entries do not add to it.
class PrivateDescriptor {
  public:
    bool Make(std::string& error) {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
            error = "cannot read the process's user: " + Words(GetLastError());
            return false;
        }
        const OwnedHandle owned(token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user.resize(size);
        if (size == 0 || GetTokenInformation(token, TokenUser, m_user.data(), size, &size) == 0) {
            error = "cannot read the process's user: " + Words(GetLastError());
            return false;
        }
        PSID sid = reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid;
        m_acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(m_acl.data());
        if (InitializeAcl(acl, static_cast<DWORD>(m_acl.size()), ACL_REVISION) == 0 ||
            AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                  GENERIC_ALL, sid) == 0 ||
            InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) == 0 ||
            SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) == 0 ||
            SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ==
                0) {
            error = "cannot describe a private folder: " + Words(GetLastError());
            return false;
        }
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
        return true;
    }
    SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }

  private:
    std::string m_user;
    std::string m_acl;
    SECURITY_DESCRIPTOR m_descriptor = {};
    SECURITY_ATTRIBUTES m_attributes = {};
};

// A folder below the member folder, made where missing; false when
// something else stands there (a file, a reparse point).
bool MakeFolder(const NativePath& path) {
    if (CreateDirectoryW(path.c_str(), nullptr) != 0) {
        return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

bool MemberFile::Write(const char* data, size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(m_handle);
    for (size_t done = 0; done < size;) {
        const size_t piece = size - done < (1u << 30) ? size - done : (1u << 30);
        DWORD put = 0;
        if (WriteFile(handle, data + done, static_cast<DWORD>(piece), &put, nullptr) == 0 ||
            put == 0) {
            return false;
        }
        done += put;
    }
    return true;
}

void MemberFile::Close() noexcept {
    if (m_handle != kNone) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
        m_handle = kNone;
    }
}

bool MakePrivateFolder(const NativePath& path, bool existingOk, std::string& error) {
    PrivateDescriptor descriptor;
    if (!descriptor.Make(error)) {
        return false;
    }
    if (CreateDirectoryW(path.c_str(), descriptor.Attributes()) != 0) {
        return true;
    }
    const DWORD code = GetLastError();
    if (existingOk && code == ERROR_ALREADY_EXISTS) {
        return true;
    }
    error = "cannot make the folder " + DisplayOf(path) + ": " + Words(code);
    return false;
}

MemberFolder::~MemberFolder() {
    Remove();
}

bool MemberFolder::Create(const NativePath& parent, const std::string& leaf, std::string& error) {
    Remove();
    const NativePath path = ChildPath(parent, NativeOf(leaf));
    if (!MakePrivateFolder(path, false, error)) {
        return false;
    }
    m_path = path;
    m_collisions = 0;
    return true;
}

NativePath MemberFolder::PathOf(const std::vector<std::string>& parts) const {
    NativePath path = m_path;
    for (const std::string& part : parts) {
        path = ChildPath(path, NativeOf(part));
    }
    return path;
}

MemberFile MemberFolder::CreateMember(const std::vector<std::string>& parts, NativePath& path,
                                      std::string& error) {
    if (m_path.empty() || parts.empty()) {
        error = "no folder for the members";
        return {};
    }
    // Exclusively, and never through a reparse point: CREATE_NEW fails on
    // anything that stands at the name, a link included.
    const auto create = [](const NativePath& file) {
        return CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    NativePath folder = m_path;
    bool made = true;
    for (size_t i = 0; i + 1 < parts.size() && made; ++i) {
        folder = ChildPath(folder, NativeOf(parts[i]));
        made = MakeFolder(folder);
    }
    NativePath file = ChildPath(folder, NativeOf(parts.back()));
    HANDLE handle = made ? create(file) : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder of the member's name (or a file of one of its folders'
        // names, or a name that differs from an earlier member's in case
        // alone) stands there: the member goes to a place of its own.
        folder = ChildPath(m_path, L"_" + std::to_wstring(++m_collisions));
        file = ChildPath(folder, NativeOf(parts.back()));
        handle = MakeFolder(folder) ? create(file) : INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot lay the member out: " + Words(GetLastError());
        return {};
    }
    path = file;
    return MemberFile(reinterpret_cast<MemberFile::Handle>(handle));
}

void MemberFolder::RemoveMember(const NativePath& path) {
    DeleteFileW(path.c_str());
}

void MemberFolder::Remove() noexcept {
    if (!m_path.empty()) {
        RemoveFolderTree(m_path);
        m_path.clear();
    }
}

void RemoveFolderTree(const NativePath& path) noexcept {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    // A reparse point (a junction someone made) goes as the link it is,
    // never entered: what it points at is not ours.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ChildPath(path, L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                RemoveFolderTree(ChildPath(path, name));
            }
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace vorn::scan
