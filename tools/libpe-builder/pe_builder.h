// Builds the bytes of small PE images, for tests and sample files:
//
//   std::string bytes = vorn::pe::PeBuilder::Image32()
//                           .Section(0x1000, 0x200, code)
//                           .Section(0x2000, 0x100)
//                           .EntryPoint(0x2010)
//                           .AppendImage(vorn::pe::PeBuilder::Image32().Section(0x1000, 0x10))
//                           .Build();
//
// Layout: a 64-byte DOS header ("MZ", e_lfanew), the NT headers at e_lfanew
// (64 unless moved), the section table right after the optional header, then
// each section's raw data at the next multiple of the file alignment (0x200
// unless changed), padded to that alignment; appended bytes follow the last
// byte written directly. An image without raw data ends with its section
// table. The raw fields a hostile file gets wrong can be overwritten
// afterwards (the Poke* calls), without moving anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::pe {

class PeBuilder {
  public:
    // A 32-bit image (optional header of 224 bytes, machine i386).
    static PeBuilder Image32();
    // A 64-bit image (optional header of 240 bytes, machine x64).
    static PeBuilder Image64();

    // Adds a section; its raw data is `raw` (none when empty).
    PeBuilder& Section(uint32_t virtualAddress, uint32_t virtualSize, std::string_view raw = {});
    // Adds a section whose raw data holds `inner`'s bytes, `at` bytes in
    // (after `at` zero bytes), followed by `after` zero bytes.
    PeBuilder& SectionHoldingImage(uint32_t virtualAddress, uint32_t virtualSize,
                                   const PeBuilder& inner, uint32_t at = 0, uint32_t after = 0);
    // Unless set, the entry point is the first section's address (0 without
    // sections).
    PeBuilder& EntryPoint(uint32_t rva);
    // Where the NT headers go (and what e_lfanew says); at least 64.
    PeBuilder& NtHeadersAt(uint32_t offset);
    PeBuilder& FileAlignment(uint32_t alignment);
    // Bytes after the last section's raw data.
    PeBuilder& Append(std::string_view bytes);
    PeBuilder& AppendImage(const PeBuilder& other);

    // Overwrite a field with a value that need not match the layout.
    PeBuilder& PokeLfaNew(int32_t value);
    PeBuilder& PokeNumberOfSections(uint16_t value);
    PeBuilder& PokeSizeOfOptionalHeader(uint16_t value);
    // Any 16- or 32-bit little-endian value at a file offset; the file grows
    // with zero bytes to hold it.
    PeBuilder& PokeU16(uint32_t offset, uint16_t value);
    PeBuilder& PokeU32(uint32_t offset, uint32_t value);

    std::string Build() const;

    // Where things land in the built file.
    uint32_t NtHeadersOffset() const { return m_ntOffset; }
    uint32_t SectionTableOffset() const;
    // The first byte after the section table.
    uint32_t HeadersEnd() const;
    // The file offset of section `index`'s raw data.
    uint32_t RawDataOffset(size_t index) const;

  private:
    struct PlannedSection {
        uint32_t virtualAddress;
        uint32_t virtualSize;
        std::string raw;
    };
    struct Poke {
        uint32_t offset;
        uint32_t value;
        uint32_t width;
    };

    explicit PeBuilder(bool is64) : m_is64(is64) {}
    uint16_t OptionalHeaderSize() const { return m_is64 ? 240 : 224; }
    uint32_t Align(uint32_t value) const;

    bool m_is64;
    uint32_t m_ntOffset = 64;
    // Unless set, the entry point is the first section's address.
    std::optional<uint32_t> m_entryPoint;
    uint32_t m_fileAlignment = 0x200;
    std::vector<PlannedSection> m_sections;
    std::string m_appended;
    std::optional<int32_t> m_lfaNew;
    std::optional<uint16_t> m_numberOfSections;
    std::optional<uint16_t> m_sizeOfOptionalHeader;
    std::vector<Poke> m_pokes;
};

}  // namespace vorn::pe
