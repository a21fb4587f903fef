/*
 * Parses two little tables that share a header and the first twelve bytes of each entry, and
 * differ in what follows. ReadHeader and ReadCommon handle the shared part; the two public readers
 * add the entry size and the last field. Either every entry is read or the caller gets nothing.
 */
#include "icon_directory.h"

namespace vorn::icon {

namespace {

constexpr uint64_t kHeaderSize = 6;
constexpr uint16_t kIconType = 1;  // 2 is a cursor
constexpr uint64_t kGroupEntrySize = 14;
constexpr uint64_t kFileEntrySize = 16;

// The entry count of a valid header.
std::optional<uint16_t> ReadHeader(const ByteView& bytes) {
    const std::optional<uint16_t> reserved = bytes.ReadU16(0);
    const std::optional<uint16_t> type = bytes.ReadU16(2);
    const std::optional<uint16_t> count = bytes.ReadU16(4);
    if (!reserved || !type || !count || *reserved != 0 || *type != kIconType || *count == 0) {
        return std::nullopt;
    }
    return count;
}

uint32_t Side(uint8_t stored) {
    return stored == 0 ? 256 : stored;
}

// The fields both kinds of entry share: width, height, colour count,
// reserved, planes, bit count, bytes in the image.
std::optional<IconDirectoryEntry> ReadCommon(const ByteView& entry) {
    // Bytes 2 to 5 are not read. What starts at byte 12 depends on the kind of entry, so it is
    // left to the callers.
    const std::optional<uint8_t> width = entry.ReadU8(0);
    const std::optional<uint8_t> height = entry.ReadU8(1);
    const std::optional<uint16_t> bitCount = entry.ReadU16(6);
    const std::optional<uint32_t> imageSize = entry.ReadU32(8);
    if (!width || !height || !bitCount || !imageSize) {
        return std::nullopt;
    }
    IconDirectoryEntry out;
    out.width = Side(*width);
    out.height = Side(*height);
    out.bitCount = *bitCount;
    out.imageSize = *imageSize;
    return out;
}

}  // namespace

std::optional<std::vector<IconDirectoryEntry>> ReadGroupIcon(const ByteView& data) {
    const std::optional<uint16_t> count = ReadHeader(data);
    // Two entries need 6 + 28 = 34 bytes. The product is at most 14 * 65535, far from overflowing
    // 64 bits. Checking before the reserve keeps a large count in short data from allocating
    // anything.
    if (!count || !data.Contains(kHeaderSize, kGroupEntrySize * *count)) {
        return std::nullopt;
    }
    std::vector<IconDirectoryEntry> entries;
    entries.reserve(*count);
    for (uint64_t i = 0; i < *count; ++i) {
        const std::optional<ByteView> raw =
            data.Sub(kHeaderSize + kGroupEntrySize * i, kGroupEntrySize);
        std::optional<IconDirectoryEntry> entry = raw ? ReadCommon(*raw) : std::nullopt;
        // The id is the last two bytes of the 14. The image's place stays 0 in a group's entries,
        // as only the id leads to it.
        const std::optional<uint16_t> id = raw ? raw->ReadU16(12) : std::nullopt;
        if (!entry || !id) {
            return std::nullopt;
        }
        entry->resourceId = *id;
        entries.push_back(*entry);
    }
    return entries;
}

std::optional<std::vector<IconDirectoryEntry>> ReadIcoDirectory(const ByteView& file) {
    const std::optional<uint16_t> count = ReadHeader(file);
    if (!count || !file.Contains(kHeaderSize, kFileEntrySize * *count)) {
        return std::nullopt;
    }
    std::vector<IconDirectoryEntry> entries;
    entries.reserve(*count);
    for (uint64_t i = 0; i < *count; ++i) {
        const std::optional<ByteView> raw =
            file.Sub(kHeaderSize + kFileEntrySize * i, kFileEntrySize);
        std::optional<IconDirectoryEntry> entry = raw ? ReadCommon(*raw) : std::nullopt;
        // Here the last field is four bytes, which makes these entries two bytes longer than a
        // group's; resourceId stays 0.
        const std::optional<uint32_t> offset = raw ? raw->ReadU32(12) : std::nullopt;
        if (!entry || !offset) {
            return std::nullopt;
        }
        entry->imageOffset = *offset;
        entries.push_back(*entry);
    }
    return entries;
}

}  // namespace vorn::icon
