#include "archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#if !defined(_WIN32)
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "stored_zip.h"
#if defined(_WIN32)
#include "utf8.h"
#endif

namespace vorn::test {

using samples::Crc32;
using samples::Put16;
using samples::Put32;

namespace {

la_ssize_t Write(archive*, void* data, const void* buffer, size_t size) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
}

void Check(archive* writer, int status, const char* what) {
    if (status < ARCHIVE_WARN) {
        const char* words = archive_error_string(writer);
        throw std::runtime_error(std::string(what) + ": " + (words != nullptr ? words : "refused"));
    }
}

// 2023-11-14 22:13:20 in MS-DOS's packed time and date.
constexpr uint32_t kDosTime = (22u << 11) | (13u << 5) | (20u / 2);
constexpr uint32_t kDosDate = ((2023u - 1980u) << 9) | (11u << 5) | 14u;

// One RAR 4 block: its header's CRC-32 (the low 16 bits, over every byte of
// the header after the CRC field) in front of `rest`, which starts at the
// block's type.
std::string RarBlock(const std::string& rest) {
    std::string block;
    Put16(block, Crc32(rest) & 0xffff);
    return block + rest;
}

}  // namespace

// The layout (RAR 1.5 to 4.x), every number little-endian:
//   marker      "Rar!" 1A 07 00 (itself a block: CRC 0x6152, type 0x72)
//   main header CRC(2) type 0x73, flags(2) 0, size(2) 13, reserved(2+4) 0
//   per member  CRC(2) type 0x74, flags(2) 0x8000 (a long block: sizes follow)
//               | 0x0200 (the name is Unicode: UTF-8 when it holds no NUL),
//               size(2) 32 + name, packed size(4), unpacked size(4),
//               host OS(1) 3 (Unix), CRC-32 of the data(4), DOS time(4),
//               version to extract(1) 20, method(1) 0x30 (store),
//               name size(2), attributes(4) (the Unix mode), the name;
//               then the data as it is
//   end         CRC(2) type 0x7B, flags(2) 0x4000, size(2) 7
std::string WriteRar4Stored(const std::vector<ArchiveMember>& members) {
    std::string out("Rar!\x1a\x07\x00", 7);
    std::string main;
    main += '\x73';
    Put16(main, 0);
    Put16(main, 13);
    Put16(main, 0);
    Put32(main, 0);
    out += RarBlock(main);
    for (const ArchiveMember& member : members) {
        std::string file;
        file += '\x74';
        Put16(file, 0x8000 | 0x0200);
        Put16(file, static_cast<uint32_t>(32 + member.name.size()));
        Put32(file, static_cast<uint32_t>(member.bytes.size()));
        Put32(file, static_cast<uint32_t>(member.bytes.size()));
        file += '\x03';
        Put32(file, Crc32(member.bytes));
        Put32(file, (kDosDate << 16) | kDosTime);
        file += '\x14';
        file += '\x30';
        Put16(file, static_cast<uint32_t>(member.name.size()));
        Put32(file, 0100644);
        file += member.name;
        out += RarBlock(file) + member.bytes;
    }
    std::string end;
    end += '\x7b';
    Put16(end, 0x4000);
    Put16(end, 7);
    return out + RarBlock(end);
}

#if defined(_WIN32)
// A test process under Wine cannot start the system's own tools: the
// archives they make are tested by the native build.
bool HaveTool(const std::string&) {
    return false;
}

std::string WriteWithTool(std::vector<std::string> command, const std::string& archive,
                          const std::vector<ArchiveMember>&) {
    throw std::runtime_error(command.at(0) + " cannot make " + archive + " here");
}
#else
bool HaveTool(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, colon - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        at = colon + 1;
    }
    return false;
}

std::string WriteWithTool(std::vector<std::string> command, const std::string& archive,
                          const std::vector<ArchiveMember>& members) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vorn-archive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for " + command.at(0));
    }
    const fs::path folder(pattern);
    command.push_back(archive);
    for (const ArchiveMember& member : members) {
        const fs::path file = folder / fs::u8path(member.name);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << member.bytes;
        command.push_back(member.name);
    }
    std::vector<char*> argv;
    for (std::string& arg : command) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) == 0) {
            execvp(argv[0], argv.data());
        }
        _exit(127);
    }
    int status = -1;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    std::ifstream in(folder / archive, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.empty()) {
        throw std::runtime_error(command[0] + " did not make " + archive);
    }
    return bytes;
}
#endif

std::string WriteArchive(const std::string& format, const std::string& filter,
                         const std::vector<ArchiveMember>& members, const std::string& passphrase) {
    std::string out;
    archive* writer = archive_write_new();
    if (format == "raw") {
        // A lone stream: the filter over the member's bytes, no format.
        Check(writer, archive_write_add_filter_by_name(writer, filter.c_str()), "filter");
        Check(writer, archive_write_set_format_raw(writer), "format");
    } else {
        Check(writer, archive_write_set_format_by_name(writer, format.c_str()), "format");
        if (!filter.empty()) {
            Check(writer, archive_write_add_filter_by_name(writer, filter.c_str()), "filter");
        }
    }
#if defined(_WIN32)
    if (format == "pax") {
        Check(writer, archive_write_set_options(writer, "hdrcharset=BINARY"), "options");
    }
#endif
    if (format == "iso9660") {
        Check(writer, archive_write_set_options(writer, "rockridge,joliet"), "options");
    }
    if (!passphrase.empty()) {
        Check(writer, archive_write_set_options(writer, "zip:encryption=zipcrypt"), "encryption");
        Check(writer, archive_write_set_passphrase(writer, passphrase.c_str()), "passphrase");
    }
    Check(writer, archive_write_set_bytes_in_last_block(writer, 1), "block");
    Check(writer, archive_write_open(writer, &out, nullptr, &Write, nullptr), "open");
    for (const ArchiveMember& member : members) {
        archive_entry* entry = archive_entry_new();
#if defined(_WIN32)
        // On Windows libarchive's writers take the name in the C locale's
        // code page, which converts no character beyond ASCII: the formats
        // that convert a name themselves (7-Zip's UTF-16) take it as UTF-16,
        // the others as its UTF-8 bytes, which they write as they are (pax
        // says so: hdrcharset=BINARY; an ISO image's Rock Ridge names are
        // those bytes, its Joliet names hold each byte as a character).
        if (format == "7zip") {
            std::u16string wide;
            vorn::text::Utf8ToUtf16(member.name, wide);
            archive_entry_copy_pathname_w(entry, reinterpret_cast<const wchar_t*>(wide.c_str()));
        } else {
            archive_entry_copy_pathname(entry, member.name.c_str());
        }
#else
        archive_entry_set_pathname_utf8(entry, member.name.c_str());
#endif
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        const auto size = static_cast<la_int64_t>(member.bytes.size());
        archive_entry_set_size(entry, size + static_cast<la_int64_t>(member.hole));
        if (member.hole != 0) {
            archive_entry_sparse_add_entry(entry, 0, size);
            archive_entry_sparse_add_entry(entry, size + static_cast<la_int64_t>(member.hole), 0);
        }
        archive_entry_set_mtime(entry, 1700000000, 0);
        Check(writer, archive_write_header(writer, entry), "header");
        if (!member.bytes.empty()) {
            const la_ssize_t put =
                archive_write_data(writer, member.bytes.data(), member.bytes.size());
            if (put < 0) {
                Check(writer, static_cast<int>(put), "data");
            }
        }
        archive_entry_free(entry);
    }
    Check(writer, archive_write_close(writer), "close");
    archive_write_free(writer);
    return out;
}

}  // namespace vorn::test
