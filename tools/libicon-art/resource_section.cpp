/*
 * Lays out numbered resources as a three-level directory tree (type, id, language) and places the
 * result in a small PE image. Add gathers resources in any order; Plan sorts them and works out
 * where each part starts, and Build sorts again and writes at those offsets, so both must group
 * the resources alike. The offset accessors run Plan afresh on each call, so their answers hold
 * only until another resource is added or one's data is replaced.
 */
#include "resource_section.h"

#include <algorithm>

namespace vorn::icon {

namespace {

constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kDataEntrySize = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;

// Writes `value` little-endian over bytes already there; the string must reach `offset + width`,
// since nothing here grows it.
void Put(std::string& bytes, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A directory header of `count` numbered entries.
void PutDirectory(std::string& bytes, uint32_t offset, size_t count) {
    // Offset 14 is the count of numbered entries; the count of named ones, at 12, stays zero, as
    // do the other header fields.
    Put(bytes, offset + 14, count, 2);
}

// Rounds up by integer division: 165 to a multiple of 8 is 172 / 8 * 8 = 168, and 168 stays 168.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

ResourceSection& ResourceSection::Add(uint16_t type, uint16_t id, std::string data,
                                      uint16_t language) {
    for (Resource& resource : m_resources) {
        if (resource.type == type && resource.id == id && resource.language == language) {
            resource.data = std::move(data);
            return *this;
        }
    }
    m_resources.push_back(Resource{type, id, language, std::move(data)});
    return *this;
}

// Works on a copy, leaving `m_resources` in insertion order. Add keeps the three keys unique
// together, so no two elements tie.
std::vector<ResourceSection::Resource> ResourceSection::Sorted() const {
    std::vector<Resource> sorted = m_resources;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource& a, const Resource& b) {
        if (a.type != b.type) {
            return a.type < b.type;
        }
        return a.id != b.id ? a.id < b.id : a.language < b.language;
    });
    return sorted;
}

// Counts the entries of each directory first, because a directory's size depends on them, then
// hands out offsets in one pass. With one 5-byte icon and one group, types start at 32 and 56,
// languages at 80 and 104, data entries at 128 and 144, and data at 160 and 168.
ResourceSection::Layout ResourceSection::Plan() const {
    const std::vector<Resource> sorted = Sorted();
    Layout layout;
    // Per type its count of ids, per id its count of languages.
    std::vector<uint32_t> idsOfType;
    std::vector<uint32_t> languagesOfId;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const bool newType = i == 0 || sorted[i].type != sorted[i - 1].type;
        // A new type also starts a new id, so that id 1 of two neighbouring types gets two
        // language directories.
        const bool newId = newType || sorted[i].id != sorted[i - 1].id;
        if (newType) {
            layout.types.push_back(sorted[i].type);
            idsOfType.push_back(0);
        }
        if (newId) {
            ++idsOfType.back();
            languagesOfId.push_back(0);
        }
        ++languagesOfId.back();
    }
    uint32_t at = kDirectoryHeaderSize + kEntrySize * static_cast<uint32_t>(layout.types.size());
    for (uint32_t ids : idsOfType) {
        layout.typeDirectories.push_back(at);
        at += kDirectoryHeaderSize + kEntrySize * ids;
    }
    for (uint32_t languages : languagesOfId) {
        layout.languageDirectories.push_back(at);
        at += kDirectoryHeaderSize + kEntrySize * languages;
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        layout.dataEntries.push_back(at);
        at += kDataEntrySize;
    }
    for (const Resource& resource : sorted) {
        at = AlignUp(at, 8);
        layout.data.push_back(at);
        at += static_cast<uint32_t>(resource.data.size());
    }
    // The extra last element is the section's whole size, which Build allocates. With no resources
    // it is 16, a root directory alone.
    layout.data.push_back(AlignUp(at, 8));
    return layout;
}

uint32_t ResourceSection::TypeDirectoryOffset(size_t typeIndex) const {
    return Plan().typeDirectories.at(typeIndex);
}

uint32_t ResourceSection::LanguageDirectoryOffset(size_t idIndex) const {
    return Plan().languageDirectories.at(idIndex);
}

uint32_t ResourceSection::DataEntryOffset(size_t resourceIndex) const {
    return Plan().dataEntries.at(resourceIndex);
}

uint32_t ResourceSection::DataOffset(size_t resourceIndex) const {
    return Plan().data.at(resourceIndex);
}

std::string ResourceSection::Build(uint32_t sectionRva) const {
    const std::vector<Resource> sorted = Sorted();
    const Layout layout = Plan();
    std::string bytes(layout.data.back(), '\0');

    PutDirectory(bytes, 0, layout.types.size());
    size_t type = 0;
    size_t id = 0;
    size_t idsInType = 0;
    size_t languagesInId = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const Resource& resource = sorted[i];
        const bool newType = i == 0 || resource.type != sorted[i - 1].type;
        const bool newId = newType || resource.id != sorted[i - 1].id;
        if (newType) {
            type = i == 0 ? 0 : type + 1;
            idsInType = 0;
            const uint32_t entry = kDirectoryHeaderSize + kEntrySize * static_cast<uint32_t>(type);
            Put(bytes, entry, resource.type, 4);
            // The high bit marks an offset to another directory; offsets in the tree count from
            // the section's start.
            Put(bytes, entry + 4, layout.typeDirectories[type] | kSubdirectoryBit, 4);
        }
        if (newId) {
            id = i == 0 ? 0 : id + 1;
            languagesInId = 0;
            const uint32_t entry = layout.typeDirectories[type] + kDirectoryHeaderSize +
                                   kEntrySize * static_cast<uint32_t>(idsInType++);
            Put(bytes, entry, resource.id, 4);
            Put(bytes, entry + 4, layout.languageDirectories[id] | kSubdirectoryBit, 4);
            // Rewritten for each id, so the last write leaves the full count.
            PutDirectory(bytes, layout.typeDirectories[type], idsInType);
        }
        const uint32_t language = layout.languageDirectories[id];
        const uint32_t entry =
            language + kDirectoryHeaderSize + kEntrySize * static_cast<uint32_t>(languagesInId++);
        Put(bytes, entry, resource.language, 4);
        // Without the high bit the offset leads to a data entry, ending the tree.
        Put(bytes, entry + 4, layout.dataEntries[i], 4);
        PutDirectory(bytes, language, languagesInId);

        // Unlike the tree's offsets, this is an RVA: data at 160 in a section at 0x2000 gives
        // 0x20A0.
        Put(bytes, layout.dataEntries[i], sectionRva + layout.data[i], 4);
        Put(bytes, layout.dataEntries[i] + 4, resource.data.size(), 4);
        // Replaces as many bytes as it inserts, so the planned offsets stay valid.
        bytes.replace(layout.data[i], resource.data.size(), resource.data);
    }
    return bytes;
}

ResourceSection IconResources(const std::vector<IconImageBytes>& images, uint16_t language) {
    ResourceSection resources;
    AddIcon(resources, images, 1, 1, language);
    return resources;
}

void AddIcon(ResourceSection& resources, const std::vector<IconImageBytes>& images,
             uint16_t groupId, uint16_t firstId, uint16_t language) {
    for (size_t i = 0; i < images.size(); ++i) {
        resources.Add(kRtIcon, static_cast<uint16_t>(firstId + i), images[i].bytes, language);
    }
    // Takes the same `firstId` as the loop above, so the group and its images agree on the
    // numbering.
    resources.Add(kRtGroupIcon, groupId, BuildGroupIconData(images, firstId), language);
}

vorn::pe::PeBuilder ImageWithResources(const ResourceSection& resources) {
    // "mov eax, 0; ret", padded with int3.
    std::string code = "\xB8\x00\x00\x00\x00\xC3";
    code.resize(0x40, '\xCC');
    const std::string section = resources.Build(kResourceSectionRva);
    vorn::pe::PeBuilder image =
        vorn::pe::PeBuilder::Image32()
            .Section(0x1000, 0x1000, code)
            .Section(kResourceSectionRva, static_cast<uint32_t>(section.size()), section);
    // The resource entry of the data directories (the third), and the
    // section's usual name.
    const uint32_t directory = image.NtHeadersOffset() + 24 + 96 + 2 * 8;
    // From the NT headers, 24 bytes of signature and file header and 96 of 32-bit optional header
    // come before the directories, 8 bytes each.
    image.PokeU32(directory, kResourceSectionRva)
        .PokeU32(directory + 4, static_cast<uint32_t>(section.size()));
    // Section headers are 40 bytes each, so this is the second one, whose first 8 bytes are the
    // name.
    const uint32_t header = image.SectionTableOffset() + 40;
    image
        .PokeU32(header, 0x7273722E)       // ".rsr"
        .PokeU32(header + 4, 0x00000063);  // "c"
    return image;
}

}  // namespace vorn::icon
