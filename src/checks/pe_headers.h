// The PE headers as the entry-point check reads them, and its rule. No
// signature, machine or magic is looked at; the only test is that every byte
// read lies inside the file.
#pragma once

#include <cstdint>
#include <optional>

#include "checks/byte_view.h"
#include "checks/pe_layout.h"

namespace vorn::checks {

struct PeHeaders {
    uint64_t ntOffset = 0;  // e_lfanew
    uint16_t numberOfSections = 0;
    uint32_t entryPoint = 0;
    ByteView sectionTable;  // numberOfSections entries of kSectionHeaderSize bytes
};

// Nothing when the file is shorter than a DOS header, e_lfanew is negative,
// or the NT fields through AddressOfEntryPoint or the section table (after an
// optional header as large as the file header claims) pass the end.
std::optional<PeHeaders> ReadPeHeaders(const ByteView& file);

// A section's virtual range, from a 40-byte section header.
struct VirtualRange {
    uint32_t address = 0;  // VirtualAddress
    uint32_t size = 0;     // VirtualSize
};
VirtualRange VirtualRangeOf(const ByteView& sectionHeader);

// A section's raw data in the file, from a 40-byte section header.
struct RawRange {
    uint32_t offset = 0;  // PointerToRawData
    uint32_t size = 0;    // SizeOfRawData
};
RawRange RawRangeOf(const ByteView& sectionHeader);

// Entry `index` of the table, 40 bytes; nothing past its end.
std::optional<ByteView> SectionHeaderAt(const PeHeaders& headers, uint64_t index);

// The entry-point rule: the entry point is anomalous when it lies outside
// [address, address + size), the end exclusive and the sum taken modulo 2^32.
bool EntryPointOutside(uint32_t entryPoint, const VirtualRange& first);

}  // namespace vorn::checks
