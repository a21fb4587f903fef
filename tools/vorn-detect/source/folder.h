// The operating-system side of walking folders: what kind of thing a name
// is, and a folder held open while its entries are listed. Links, junctions
// and other reparse points are reported as links and never entered. One
// implementation per target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/native_path.h"
#include "model/outcome.h"

namespace vorn::scan {

enum class EntryKind { kFile, kFolder, kLink, kOther };

struct FolderEntry {
    NativePath name;
    EntryKind kind;
    // When what the entry is could not be learnt: why (kind is kOther then),
    // with the system's words.
    Reason failure = Reason::kNone;
    std::string message = {};
};

// Tells one folder from another, for finding a folder inside itself.
struct FolderId {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FolderId& other) const {
        return volume == other.volume && index == other.index;
    }
};

// What a name given by the user is, links followed. kNone, or why it cannot
// be looked at, with the system's words in `message`.
Reason KindOfOperand(const NativePath& path, EntryKind& kind, std::string& message);

// A folder held open while the walk is inside it.
class OpenFolder {
  public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Opens a folder the user named (a link to it is followed).
    static Reason OpenOperand(const NativePath& path, OpenFolder& out, std::string& message);
    // Opens the entry `name` of this folder, at `path`, without following a
    // link that stands there now.
    Reason OpenChild(const NativePath& path, const NativePath& name, OpenFolder& out,
                     std::string& message) const;

    // Every entry but "." and "..", in the system's order.
    Reason List(std::vector<FolderEntry>& entries, std::string& message) const;
    FolderId Id() const { return m_id; }

  private:
    void Close() noexcept;
    intptr_t m_handle = -1;
    NativePath m_path;
    FolderId m_id;
};

#if !defined(_WIN32)
// What the entry `name` of the folder open as `folder` is, from the type its
// listing gave (a dirent's d_type) or, where that says nothing, from the
// system: `entry`'s kind, or kOther with the reason it could not be learnt
// and the system's words. False when the entry is gone since it was listed.
bool KindOfListed(int folder, const char* name, unsigned char type, FolderEntry& entry);
#endif

}  // namespace vorn::scan
