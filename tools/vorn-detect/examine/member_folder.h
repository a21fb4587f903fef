// The private folder a worker lays the members of one container out in:
// made for that container so that only the current user may read it (mode
// 0700; on Windows a protected DACL that grants the current user alone),
// removed with everything in it when the container is done. Nothing is
// written outside it: files are created exclusively (O_EXCL, CREATE_NEW)
// and no link is ever made or followed. Natively every folder and file
// below it is made relative to the folder's own descriptor, opened without
// following links; on Windows no other user may make anything in it, and
// a reparse point found there is never entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/native_path.h"

namespace vorn::scan {

// The longest path by which the module opens a member: a plain path on
// Windows (MAX_PATH less its NUL, in UTF-16 units), the system's PATH_MAX
// less its NUL natively (bytes).
#if defined(_WIN32)
constexpr size_t kLongestMemberPath = 260 - 1;
#else
constexpr size_t kLongestMemberPath = 4096 - 1;
#endif

// A member's file, open for writing its bytes; closed when it goes.
class MemberFile {
  public:
    MemberFile() = default;
    ~MemberFile() { Close(); }
    MemberFile(MemberFile&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNone; }
    MemberFile& operator=(MemberFile&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = other.m_handle;
            other.m_handle = kNone;
        }
        return *this;
    }
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;

    bool IsOpen() const { return m_handle != kNone; }
    // Writes all of `size` bytes; false when the system took less (a full
    // disk).
    bool Write(const char* data, size_t size);
    void Close() noexcept;

  private:
    friend class MemberFolder;
    // A descriptor natively, a HANDLE's value on Windows.
    using Handle = intptr_t;
    static constexpr Handle kNone = -1;
    explicit MemberFile(Handle handle) : m_handle(handle) {}
    Handle m_handle = kNone;
};

// Makes the folder `path` for the current user alone (mode 0700, or its
// DACL); an existing folder is taken when `existingOk`. False with `error`.
bool MakePrivateFolder(const NativePath& path, bool existingOk, std::string& error);

class MemberFolder {
  public:
    MemberFolder() = default;
    ~MemberFolder();
    MemberFolder(const MemberFolder&) = delete;
    MemberFolder& operator=(const MemberFolder&) = delete;

    // Makes `parent`/`leaf` (which must not exist); false with `error`.
    bool Create(const NativePath& parent, const std::string& leaf, std::string& error);
    const NativePath& Path() const { return m_path; }

    // The units a member's parts may take below the folder (see
    // FitMemberPath) for its path to be one the module can open, "_N" more
    // where a member is put aside.
    size_t RoomForMembers() const {
        constexpr size_t kAside = 12;
        return m_path.size() + kAside < kLongestMemberPath
                   ? kLongestMemberPath - m_path.size() - kAside
                   : 0;
    }
    // Where a member at `parts` (see SafeMemberPath) would be laid out.
    NativePath PathOf(const std::vector<std::string>& parts) const;
    // Creates the file of a member at `parts` below the folder, and its
    // folders; where a folder of that name stands already (or, on Windows,
    // a file of the same name but for case), at "_N/LEAF" instead. The file
    // to write (not open, with `error`, when it cannot be made) and its
    // path in `path`.
    MemberFile CreateMember(const std::vector<std::string>& parts, NativePath& path,
                            std::string& error);
    // Removes a member's file once it has been examined.
    static void RemoveMember(const NativePath& path);

  private:
#if !defined(_WIN32)
    // The descriptor of the folder at `parts[0..count)` below the folder,
    // made where missing; -1 when it cannot be.
    int OpenFolder(const std::vector<std::string>& parts, size_t count);
    int m_fd = -1;
#endif
    void Remove() noexcept;

    NativePath m_path;
    unsigned m_collisions = 0;
};

// Removes a folder and everything in it, following no link; nothing when it
// does not exist. (A dead worker's folder, by the scanner.)
void RemoveFolderTree(const NativePath& path) noexcept;

}  // namespace vorn::scan
