// Archives made at test time with libarchive's writer: each format the
// scanner opens, from a list of members, optionally with a passphrase
// (a traditional PKWARE encrypted zip).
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

}  // namespace vorn::test
