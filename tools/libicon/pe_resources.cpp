/*
 * Finds resources of a PE file by walking its resource tree from type to name or number, then to
 * language and data. Open follows the headers to the tree and keeps views of the file, the section
 * table and the tree; Type then gives the directories of one type, and Languages the data under
 * one of them. Offsets inside the tree count from its start, but a data entry states an RVA, so
 * Data goes back through the section table with SectionBytesAt. A part that cannot be read is
 * passed over, or ends the lookup with what was found so far or with nothing.
 */
#include "pe_resources.h"

#include <algorithm>

#include "checks/pe_layout.h"

namespace vorn::icon {

namespace {

using checks::kLfaNewOffset;
using checks::kMzSignature;
using checks::kPeSignature;
using checks::kSectionHeaderSize;

constexpr uint64_t kFileHeaderOffset = 4;  // after "PE\0\0"
constexpr uint64_t kOptionalHeaderOffset = 24;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;

constexpr uint64_t kDirectoryHeaderSize = 16;
constexpr uint64_t kDirectoryEntrySize = 8;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint64_t kDataEntrySize = 16;

// `name` is the number of a numbered entry, or for a named one tells where its string is; `target`
// is an offset in the tree, with the top bit set when it leads to a directory.
struct DirectoryEntry {
    uint32_t name;
    uint32_t target;
};

// The number of entries of the directory at `offset`, and how many of them
// are named (they come first).
struct DirectoryCounts {
    uint64_t named;
    uint64_t total;
};

std::optional<DirectoryCounts> ReadCounts(const ByteView& tree, uint64_t offset) {
    const std::optional<uint16_t> named = tree.ReadU16(offset + 12);
    const std::optional<uint16_t> numbered = tree.ReadU16(offset + 14);
    if (!named || !numbered) {
        return std::nullopt;
    }
    // Widened before adding, as two 16-bit counts can make 131070.
    return DirectoryCounts{*named, uint64_t{*named} + *numbered};
}

// Entries follow the 16-byte header, 8 bytes each: index 2 of the root is at 16 + 2 * 8 = 32. The
// index is not compared with the counts here; callers do that.
std::optional<DirectoryEntry> ReadEntry(const ByteView& tree, uint64_t directory, uint64_t index) {
    const uint64_t at = directory + kDirectoryHeaderSize + kDirectoryEntrySize * index;
    const std::optional<uint32_t> name = tree.ReadU32(at);
    const std::optional<uint32_t> target = tree.ReadU32(at + 4);
    if (!name || !target) {
        return std::nullopt;
    }
    return DirectoryEntry{*name, *target};
}

std::optional<uint64_t> Subdirectory(const DirectoryEntry& entry) {
    if ((entry.target & kSubdirectoryBit) == 0) {
        return std::nullopt;
    }
    // A target of 0x80000018 means the directory at 0x18 of the tree.
    return entry.target & ~kSubdirectoryBit;
}

}  // namespace

std::optional<PeResources> PeResources::Open(const ByteView& file) {
    if (file.ReadU16(0) != kMzSignature) {
        return std::nullopt;
    }
    const std::optional<uint32_t> lfaNew = file.ReadU32(kLfaNewOffset);
    if (!lfaNew || file.ReadU32(*lfaNew) != kPeSignature) {
        return std::nullopt;
    }
    // 64-bit from here on, so a header offset near 4 GiB does not wrap when more is added.
    const uint64_t fileHeader = uint64_t{*lfaNew} + kFileHeaderOffset;
    const std::optional<uint16_t> sectionCount = file.ReadU16(fileHeader + 2);
    const std::optional<uint16_t> optionalSize = file.ReadU16(fileHeader + 16);
    const uint64_t optional = uint64_t{*lfaNew} + kOptionalHeaderOffset;
    const std::optional<uint16_t> magic = file.ReadU16(optional);
    if (!sectionCount || !optionalSize || !magic) {
        return std::nullopt;
    }
    // Where the count of data directories and the directories themselves lie.
    uint64_t countOffset = 0;
    if (*magic == kPe32Magic) {
        countOffset = optional + 92;
    } else if (*magic == kPe32PlusMagic) {
        // The count lies 16 bytes further than in PE32: five fields grow from 4 to 8 bytes, and
        // one of 4 bytes is gone.
        countOffset = optional + 108;
    } else {
        return std::nullopt;
    }
    const std::optional<uint32_t> directoryCount = file.ReadU32(countOffset);
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex) {
        return std::nullopt;
    }
    // Past the 4-byte count and two 8-byte directories, so 20 bytes after `countOffset`.
    const uint64_t resourceDirectory = countOffset + 4 + 8 * uint64_t{kResourceDirectoryIndex};
    const std::optional<uint32_t> treeRva = file.ReadU32(resourceDirectory);
    if (!treeRva || *treeRva == 0) {
        return std::nullopt;
    }
    const std::optional<ByteView> sections =
        file.Sub(optional + *optionalSize, kSectionHeaderSize * *sectionCount);
    if (!sections) {
        return std::nullopt;
    }
    // SectionBytesAt needs just the file and the section table, so an object with an empty tree
    // can find the tree.
    const PeResources partial(file, *sections, ByteView());
    const std::optional<ByteView> tree = partial.SectionBytesAt(*treeRva);
    if (!tree) {
        return std::nullopt;
    }
    return PeResources(file, *sections, *tree);
}

// With a section at RVA 0x3000, raw size 0x800 and raw offset 0x1200, RVA 0x3010 gives the bytes
// from 0x1210 on, 0x7F0 of them, or fewer if the file ends sooner.
std::optional<ByteView> PeResources::SectionBytesAt(uint32_t rva) const {
    const uint64_t count = m_sections.Size() / kSectionHeaderSize;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t header = i * kSectionHeaderSize;
        const uint32_t address = m_sections.ReadU32(header + 12).value_or(0);
        const uint32_t rawSize = m_sections.ReadU32(header + 16).value_or(0);
        const uint32_t rawOffset = m_sections.ReadU32(header + 20).value_or(0);
        // Only bytes the file holds; the first section that has the RVA wins.
        if (rva >= address && rva - address < rawSize) {
            const uint64_t start = uint64_t{rawOffset} + (rva - address);
            if (start >= m_file.Size()) {
                return std::nullopt;
            }
            uint64_t length = uint64_t{rawSize} - (rva - address);
            if (length > m_file.Size() - start) {
                length = m_file.Size() - start;
            }
            return m_file.Sub(start, length);
        }
    }
    return std::nullopt;
}

// The binary search relies on the order Type sorts in; of entries with equal numbers it finds the
// first.
std::optional<uint64_t> ResourceType::Numbered(uint32_t id) const {
    const auto at = std::lower_bound(
        m_numbered.begin(), m_numbered.end(), id,
        [](const std::pair<uint32_t, uint64_t>& entry, uint32_t key) { return entry.first < key; });
    if (at == m_numbered.end() || at->first != id) {
        return std::nullopt;
    }
    return at->second;
}

std::optional<ResourceType> PeResources::Type(uint32_t type) const {
    const std::optional<DirectoryCounts> root = ReadCounts(m_tree, 0);
    if (!root) {
        return std::nullopt;
    }
    std::optional<uint64_t> directory;
    // Starts after the named entries, whose `name` is no number. The first entry of the type
    // decides: if it is not a directory, the type counts as absent.
    for (uint64_t i = root->named; i < root->total && !directory; ++i) {
        const std::optional<DirectoryEntry> entry = ReadEntry(m_tree, 0, i);
        if (!entry) {
            return std::nullopt;
        }
        if (entry->name == type) {
            directory = Subdirectory(*entry);
            if (!directory) {
                return std::nullopt;
            }
        }
    }
    const std::optional<DirectoryCounts> counts =
        directory ? ReadCounts(m_tree, *directory) : std::nullopt;
    if (!counts) {
        return std::nullopt;
    }
    ResourceType resources;
    for (uint64_t i = 0; i < counts->total; ++i) {
        const std::optional<DirectoryEntry> entry = ReadEntry(m_tree, *directory, i);
        if (!entry) {
            // What was read before the tree ran out is kept.
            break;
        }
        const std::optional<uint64_t> languages = Subdirectory(*entry);
        // Entry 0 counts whether named or numbered, and if it leads straight to data there is no
        // first; a later entry does not take its place.
        if (i == 0) {
            resources.m_first = languages;
        }
        if (i >= counts->named && languages) {
            resources.m_numbered.emplace_back(entry->name, *languages);
        }
    }
    // Sorted by number, the first entry of a number first.
    std::stable_sort(resources.m_numbered.begin(), resources.m_numbered.end(),
                     [](const std::pair<uint32_t, uint64_t>& a,
                        const std::pair<uint32_t, uint64_t>& b) { return a.first < b.first; });
    return resources;
}

std::optional<ByteView> PeResources::Data(uint32_t dataEntry) const {
    const std::optional<ByteView> entry = m_tree.Sub(dataEntry, kDataEntrySize);
    if (!entry) {
        return std::nullopt;
    }
    const uint32_t rva = entry->ReadU32(0).value_or(0);
    const uint32_t size = entry->ReadU32(4).value_or(0);
    const std::optional<ByteView> bytes = SectionBytesAt(rva);
    if (!bytes) {
        return std::nullopt;
    }
    return bytes->Sub(0, size);
}

std::vector<ByteView> PeResources::Languages(uint64_t directory) const {
    std::vector<ByteView> data;
    const std::optional<DirectoryCounts> counts = ReadCounts(m_tree, directory);
    if (!counts) {
        return data;
    }
    // The limit is on entries looked at, so skipped ones use it up too.
    const uint64_t count = std::min<uint64_t>(counts->total, kMaxLanguages);
    for (uint64_t i = 0; i < count; ++i) {
        const std::optional<DirectoryEntry> language = ReadEntry(m_tree, directory, i);
        if (!language) {
            break;
        }
        // The third level must lead to data, not to yet another directory.
        if ((language->target & kSubdirectoryBit) != 0) {
            continue;
        }
        if (const std::optional<ByteView> bytes = Data(language->target)) {
            data.push_back(*bytes);
        }
    }
    return data;
}

}  // namespace vorn::icon
