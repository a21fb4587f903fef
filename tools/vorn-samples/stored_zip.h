// A zip archive of stored (uncompressed) members, written by the sample
// generator itself: the Windows generator has no archive library, and both
// generators must write the same bytes. Fixed timestamps, no extra fields.
// The tests build their hand-made archives with the same pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::samples {

struct ZipMember {
    std::string name;  // its path in the archive, '/'-separated
    std::string bytes;
};

std::string StoredZip(const std::vector<ZipMember>& members);

// An entry of the central directory: its name, and which member's local
// header (an index into the members) it points at. Entries may share one
// local header and name it as they like; StoredZip(members) has one entry
// for each member, by its own name.
struct ZipEntry {
    std::string name;
    size_t local;
};
std::string StoredZip(const std::vector<ZipMember>& members, const std::vector<ZipEntry>& entries);

// The zip's CRC-32 (reflected, polynomial 0xEDB88320; gzip's, xz's and
// RAR's too).
uint32_t Crc32(const std::string& bytes);

// Little-endian fields.
void Put16(std::string& out, uint32_t value);
void Put32(std::string& out, uint32_t value);

}  // namespace vorn::samples
