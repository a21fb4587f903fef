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

void Put(std::string& bytes, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A directory header of `count` numbered entries.
void PutDirectory(std::string& bytes, uint32_t offset, size_t count) {
    Put(bytes, offset + 14, count, 2);
}

uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

ResourceSection& ResourceSection::Add(uint16_t type, uint16_t id, std::string data,
                                      uint16_t language) {
    m_resources.push_back(Resource{type, id, language, std::move(data)});
    return *this;
}

std::vector<ResourceSection::Resource> ResourceSection::Sorted() const {
    std::vector<Resource> sorted = m_resources;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource& a, const Resource& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    return sorted;
}

std::vector<uint16_t> ResourceSection::Types() const {
    std::vector<uint16_t> types;
    for (const Resource& resource : Sorted()) {
        if (types.empty() || types.back() != resource.type) {
            types.push_back(resource.type);
        }
    }
    return types;
}

uint32_t ResourceSection::TypeDirectoryOffset(size_t typeIndex) const {
    const std::vector<uint16_t> types = Types();
    const std::vector<Resource> sorted = Sorted();
    uint32_t offset = kDirectoryHeaderSize + kEntrySize * static_cast<uint32_t>(types.size());
    for (size_t t = 0; t < typeIndex && t < types.size(); ++t) {
        const auto count =
            std::count_if(sorted.begin(), sorted.end(),
                          [&](const Resource& resource) { return resource.type == types[t]; });
        offset += kDirectoryHeaderSize + kEntrySize * static_cast<uint32_t>(count);
    }
    return offset;
}

uint32_t ResourceSection::LanguageDirectoryOffset(size_t resourceIndex) const {
    return TypeDirectoryOffset(Types().size()) +
           (kDirectoryHeaderSize + kEntrySize) * static_cast<uint32_t>(resourceIndex);
}

uint32_t ResourceSection::DataEntryOffset(size_t resourceIndex) const {
    return LanguageDirectoryOffset(m_resources.size()) +
           kDataEntrySize * static_cast<uint32_t>(resourceIndex);
}

uint32_t ResourceSection::DataOffset(size_t resourceIndex) const {
    const std::vector<Resource> sorted = Sorted();
    uint32_t offset = AlignUp(DataEntryOffset(sorted.size()), 8);
    for (size_t i = 0; i < resourceIndex && i < sorted.size(); ++i) {
        offset = AlignUp(offset + static_cast<uint32_t>(sorted[i].data.size()), 8);
    }
    return offset;
}

std::string ResourceSection::Build(uint32_t sectionRva) const {
    const std::vector<Resource> sorted = Sorted();
    const std::vector<uint16_t> types = Types();
    std::string bytes(DataOffset(sorted.size()), '\0');

    PutDirectory(bytes, 0, types.size());
    size_t resourceIndex = 0;
    for (size_t t = 0; t < types.size(); ++t) {
        const uint32_t typeDirectory = TypeDirectoryOffset(t);
        Put(bytes, kDirectoryHeaderSize + kEntrySize * t, types[t], 4);
        Put(bytes, kDirectoryHeaderSize + kEntrySize * t + 4, typeDirectory | kSubdirectoryBit, 4);
        size_t count = 0;
        for (; resourceIndex < sorted.size() && sorted[resourceIndex].type == types[t];
             ++resourceIndex, ++count) {
            const Resource& resource = sorted[resourceIndex];
            const uint32_t entry =
                typeDirectory + kDirectoryHeaderSize + kEntrySize * static_cast<uint32_t>(count);
            const uint32_t language = LanguageDirectoryOffset(resourceIndex);
            Put(bytes, entry, resource.id, 4);
            Put(bytes, entry + 4, language | kSubdirectoryBit, 4);

            PutDirectory(bytes, language, 1);
            Put(bytes, language + kDirectoryHeaderSize, resource.language, 4);
            Put(bytes, language + kDirectoryHeaderSize + 4, DataEntryOffset(resourceIndex), 4);

            const uint32_t dataEntry = DataEntryOffset(resourceIndex);
            Put(bytes, dataEntry, sectionRva + DataOffset(resourceIndex), 4);
            Put(bytes, dataEntry + 4, resource.data.size(), 4);
        }
        PutDirectory(bytes, typeDirectory, count);
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        const uint32_t at = DataOffset(i);
        bytes.replace(at, sorted[i].data.size(), sorted[i].data);
    }
    return bytes;
}

ResourceSection IconResources(const std::vector<IconImageBytes>& images) {
    ResourceSection resources;
    for (size_t i = 0; i < images.size(); ++i) {
        resources.Add(kRtIcon, static_cast<uint16_t>(i + 1), images[i].bytes);
    }
    resources.Add(kRtGroupIcon, 1, BuildGroupIconData(images, 1));
    return resources;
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
    image.PokeU32(directory, kResourceSectionRva)
        .PokeU32(directory + 4, static_cast<uint32_t>(section.size()));
    const uint32_t header = image.SectionTableOffset() + 40;
    image
        .PokeU32(header, 0x7273722E)       // ".rsr"
        .PokeU32(header + 4, 0x00000063);  // "c"
    return image;
}

}  // namespace vorn::icon
