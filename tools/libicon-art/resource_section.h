// The bytes of a resource section (.rsrc) holding numbered resources, and
// executables carrying one.
//
// Layout of a built section, each part right after the one before:
//   the root directory: a 16-byte header and 8 bytes per type, by type;
//   per type, its name directory: the header and 8 bytes per id, by id;
//   per id, its language directory: the header and 8 bytes per language;
//   per resource, its 16-byte data entry (RVA, size, code page, reserved);
//   per resource, its data, each starting at a multiple of 8.
// Types, ids and languages are numbers and sorted; a resource is one
// language of a type and id, and resources are counted in that order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "icon_encoding.h"
#include "pe_builder.h"

namespace vorn::icon {

class ResourceSection {
  public:
    // A resource; adding one of the same type, id and language again
    // replaces it.
    ResourceSection& Add(uint16_t type, uint16_t id, std::string data, uint16_t language = 0x409);

    // The section's bytes for a section at `sectionRva`.
    std::string Build(uint32_t sectionRva) const;

    // Offsets in the built section. Types, ids (over all types) and
    // resources are counted in sorted order; with one language each, an id's
    // index is its resource's.
    uint32_t TypeDirectoryOffset(size_t typeIndex) const;
    uint32_t LanguageDirectoryOffset(size_t idIndex) const;
    uint32_t DataEntryOffset(size_t resourceIndex) const;
    uint32_t DataOffset(size_t resourceIndex) const;

  private:
    struct Resource {
        uint16_t type;
        uint16_t id;
        uint16_t language;
        std::string data;
    };
    // Where each part of the section starts.
    struct Layout {
        std::vector<uint16_t> types;
        std::vector<uint32_t> typeDirectories;      // per type
        std::vector<uint32_t> languageDirectories;  // per id
        std::vector<uint32_t> dataEntries;          // per resource
        std::vector<uint32_t> data;                 // per resource, and the end
    };
    std::vector<Resource> Sorted() const;
    Layout Plan() const;

    std::vector<Resource> m_resources;
};

// Where ImageWithResources puts the resource section.
constexpr uint32_t kResourceSectionRva = 0x2000;

// The resources of an executable whose main icon has these images: the
// RT_ICON images numbered 1, 2, ... and the RT_GROUP_ICON numbered 1 that
// lists them, all of `language`.
ResourceSection IconResources(const std::vector<IconImageBytes>& images, uint16_t language = 0x409);

// Adds to `resources` the icon images as RT_ICON `firstId`, `firstId` + 1,
// ... and the group listing them as RT_GROUP_ICON `groupId`, all of
// `language`.
void AddIcon(ResourceSection& resources, const std::vector<IconImageBytes>& images,
             uint16_t groupId, uint16_t firstId, uint16_t language = 0x409);

// A small 32-bit program (its code in the first section, returning 0)
// whose second section, named ".rsrc" at kResourceSectionRva, holds the
// resources, with the resource data directory pointing at it.
vorn::pe::PeBuilder ImageWithResources(const ResourceSection& resources);

}  // namespace vorn::icon
