#include "archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

#if defined(_WIN32)
#include "utf8.h"
#endif

namespace vorn::test {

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

}  // namespace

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
