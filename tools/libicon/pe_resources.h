// The resource tree of a PE image, read from the file's bytes.
//
// The tree has three levels: type, name, language. Each directory is a
// 16-byte header (the counts of named and of numbered entries at 12 and 14)
// followed by 8-byte entries, the named ones first; an entry's second word
// is the offset, from the tree's start, of a subdirectory (high bit set) or
// of a data entry (high bit clear), which gives the data's RVA and size.
// Every step is read from the file afresh and the walk goes exactly three
// levels deep, so a tree that points back into itself ends like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "checks/byte_view.h"

namespace vorn::icon {

using ByteView = vorn::checks::ByteView;

// Resource types.
constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;

// Of one resource, at most this many language entries are read (a real
// file has one or a few).
constexpr size_t kMaxLanguages = 64;

// The resources of one type: where each one's language directory lies.
class ResourceType {
  public:
    // The first resource in the directory's order (named ones first).
    std::optional<uint64_t> First() const { return m_first; }
    // The resource numbered `id` (the first entry of that number).
    std::optional<uint64_t> Numbered(uint32_t id) const;

  private:
    friend class PeResources;
    std::optional<uint64_t> m_first;
    std::vector<std::pair<uint32_t, uint64_t>> m_numbered;  // by number
};

class PeResources {
  public:
    // The resources of the image in `file`: nothing when it is no PE image
    // ("MZ", e_lfanew, "PE\0\0", a PE32 or PE32+ optional header), has no
    // resource directory, or the directory's start lies in no section's
    // bytes in the file.
    static std::optional<PeResources> Open(const ByteView& file);

    // The resources of `type`; nothing when the tree has no such type.
    std::optional<ResourceType> Type(uint32_t type) const;
    // The data of each language of the resource whose language directory is
    // at `directory`, in the directory's order; entries that lead nowhere in
    // the file are left out.
    std::vector<ByteView> Languages(uint64_t directory) const;

  private:
    PeResources(const ByteView& file, const ByteView& sections, const ByteView& tree)
        : m_file(file), m_sections(sections), m_tree(tree) {}

    // The file offset and the bytes left in its section for an RVA.
    std::optional<ByteView> SectionBytesAt(uint32_t rva) const;
    // The data a language entry's data entry describes.
    std::optional<ByteView> Data(uint32_t dataEntry) const;

    ByteView m_file;
    ByteView m_sections;  // the section table
    ByteView m_tree;      // from the tree's start to the end of its section's bytes
};

}  // namespace vorn::icon
