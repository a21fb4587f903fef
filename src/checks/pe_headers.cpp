/*
 * Turns a file's bytes into PE header fields and a view of the section table, then decodes single
 * entries of it. ReadPeHeaders checks each offset taken from the file before reading there;
 * SectionHeaderAt cuts out one entry, which VirtualRangeOf and RawRangeOf decode. The table is not
 * copied, so the file's bytes must outlive PeHeaders.
 */
#include "checks/pe_headers.h"

namespace vorn::checks {

namespace {

constexpr uint64_t kDosHeaderSize = 64;
// Signature, file header, and the optional header through AddressOfEntryPoint.
constexpr uint64_t kNtFieldsRead = 44;
constexpr uint64_t kSizeOfOptionalHeaderOffset = 20;
constexpr uint64_t kAddressOfEntryPointOffset = 40;
constexpr uint64_t kOptionalHeaderOffset = 24;
// From here on, offsets count from the start of a section header.
constexpr uint64_t kVirtualSizeOffset = 8;
constexpr uint64_t kVirtualAddressOffset = 12;
constexpr uint64_t kSizeOfRawDataOffset = 16;
constexpr uint64_t kPointerToRawDataOffset = 20;

}  // namespace

std::optional<PeHeaders> ReadPeHeaders(const ByteView& file) {
    if (file.Size() < kDosHeaderSize) {
        return std::nullopt;
    }
    const std::optional<int32_t> lfaNew = file.ReadI32(kLfaNewOffset);
    if (!lfaNew || *lfaNew < 0) {
        return std::nullopt;
    }
    const uint64_t ntOffset = static_cast<uint64_t>(*lfaNew);
    const std::optional<ByteView> nt = file.Sub(ntOffset, kNtFieldsRead);
    if (!nt) {
        return std::nullopt;
    }
    PeHeaders headers;
    headers.ntOffset = ntOffset;
    // These fields end within the 44 bytes already checked, so the fallback 0 is not used.
    headers.numberOfSections = nt->ReadU16(kNumberOfSectionsOffset).value_or(0);
    headers.entryPoint = nt->ReadU32(kAddressOfEntryPointOffset).value_or(0);
    const uint16_t sizeOfOptionalHeader = nt->ReadU16(kSizeOfOptionalHeaderOffset).value_or(0);

    // The table follows the optional header as large as the file header claims.
    const uint64_t tableOffset = ntOffset + kOptionalHeaderOffset + sizeOfOptionalHeader;
    // With e_lfanew 128 and a 240-byte optional header, the table starts at 128 + 24 + 240 = 392.
    // Zero sections give an empty view, not a failure.
    const std::optional<ByteView> table =
        file.Sub(tableOffset, kSectionHeaderSize * headers.numberOfSections);
    if (!table) {
        return std::nullopt;
    }
    headers.sectionTable = *table;
    return headers;
}

// A field that does not fit in the view reads as 0.
VirtualRange VirtualRangeOf(const ByteView& sectionHeader) {
    VirtualRange range;
    range.address = sectionHeader.ReadU32(kVirtualAddressOffset).value_or(0);
    range.size = sectionHeader.ReadU32(kVirtualSizeOffset).value_or(0);
    return range;
}

RawRange RawRangeOf(const ByteView& sectionHeader) {
    RawRange range;
    range.offset = sectionHeader.ReadU32(kPointerToRawDataOffset).value_or(0);
    range.size = sectionHeader.ReadU32(kSizeOfRawDataOffset).value_or(0);
    return range;
}

std::optional<ByteView> SectionHeaderAt(const PeHeaders& headers, uint64_t index) {
    // Tested first, so the product below cannot wrap.
    if (index >= headers.numberOfSections) {
        return std::nullopt;
    }
    return headers.sectionTable.Sub(index * kSectionHeaderSize, kSectionHeaderSize);
}

bool EntryPointOutside(uint32_t entryPoint, const VirtualRange& first) {
    // A range that passes 2^32 - 1 wraps and then holds no entry point.
    const uint32_t end = first.address + first.size;
    // Address 0x1000 and size 0x500 accept 0x1000 to 0x14FF; size 0 accepts nothing.
    return entryPoint < first.address || entryPoint >= end;
}

}  // namespace vorn::checks
