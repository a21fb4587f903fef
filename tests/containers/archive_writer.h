// Archives made at test time: with libarchive's writer, each format it
// writes, from a list of members, optionally with a passphrase (a
// traditional PKWARE encrypted zip); with the ordinary tools (7z, gcab) for
// what it cannot write; and byte by byte where no writer is at hand (a RAR
// archive; a zip whose entries share their data is the sample generator's
// StoredZip, stored_zip.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

struct ArchiveMember {
    std::string name;
    std::string bytes;
    // Bytes of zeros after `bytes`, written as a hole (a sparse entry of a
    // pax archive), so that a huge member takes no room in the archive.
    uint64_t hole = 0;
};

// `format`: "zip", "7z", "tar", "cpio", "iso9660"; `filter`: "", "gzip",
// "bzip2", "xz", "zstd". A lone compressed stream is format "raw".
std::string WriteArchive(const std::string& format, const std::string& filter,
                         const std::vector<ArchiveMember>& members,
                         const std::string& passphrase = {});

// The archive a tool makes of `members`, laid out as files in a new folder:
// `command` is run there with `archive` and then the members' names
// appended, as a list of arguments (no shell), and `archive` is read back.
// Throws when the tool fails.
std::string WriteWithTool(std::vector<std::string> command, const std::string& archive,
                          const std::vector<ArchiveMember>& members);

// Whether `program` is on PATH.
bool HaveTool(const std::string& program);

// A RAR archive of the 1.5 to 4.x format holding `members` stored (method
// "store", no compression), each name marked UTF-8.
std::string WriteRar4Stored(const std::vector<ArchiveMember>& members);

}  // namespace vorn::test
