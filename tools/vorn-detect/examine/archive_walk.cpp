#include "examine/archive_walk.h"

#include <archive.h>
#include <archive_entry.h>
#if !defined(_WIN32)
#include <locale.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "examine/address_space_bound.h"
#include "examine/member_folder.h"
#include "examine/member_layout.h"
#include "system/text.h"

namespace vorn::scan {

namespace {

constexpr size_t kChunk = 64 * 1024;
// Below this many bytes a member's ratio is not judged: a small file of
// zeros packs well and is no bomb.
constexpr uint64_t kRatioFrom = 1u << 20;

#if defined(_WIN32)
// On Windows libarchive reads a name that says nothing of its character set
// (a tar's, a cpio's, a zip's without its UTF-8 flag) in the C locale's code
// page, as Latin-1: it is told to read them as UTF-8 instead, as the native
// walk does in C.UTF-8. The thread's locale stays as it is.
class Utf8Names {
  public:
    static void Tell(archive* reader) { archive_read_set_options(reader, "hdrcharset=UTF-8"); }
    template <typename Fn>
    void Outside(Fn run) {
        run();
    }
};
#else
// libarchive converts names through the thread's character type: in the
// "C" locale a UTF-8 name (a zip's, a 7z's) would not convert at all. The
// walk reads in C.UTF-8 and hands each member to the module in the locale
// the thread had.
class Utf8Names {
  public:
    Utf8Names() : m_utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
        if (m_utf8 != static_cast<locale_t>(0)) {
            m_before = uselocale(m_utf8);
        }
    }
    ~Utf8Names() {
        if (m_utf8 != static_cast<locale_t>(0)) {
            uselocale(m_before);
            freelocale(m_utf8);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;
    // The thread's own locale while `run` runs.
    template <typename Fn>
    void Outside(Fn run) {
        if (m_utf8 != static_cast<locale_t>(0)) {
            uselocale(m_before);
        }
        run();
        if (m_utf8 != static_cast<locale_t>(0)) {
            uselocale(m_utf8);
        }
    }

    static void Tell(archive*) {}

  private:
    locale_t m_utf8;
    locale_t m_before = static_cast<locale_t>(0);
};
#endif

// libarchive reads the container through the scanner's own hold on it, so
// the members are those of the file the module examined, not of whatever
// its name leads to by now; and no further than the size it had when it
// was opened (natively a writer may add to it meanwhile: the walk reads the
// container as it was, and the state compared afterwards tells the change).
struct HeldSource {
    const HeldFile& file;
    uint64_t offset = 0;
    std::vector<char> block = std::vector<char>(kChunk);
};

la_ssize_t ReadHeld(archive* reader, void* data, const void** block) {
    auto& source = *static_cast<HeldSource*>(data);
    *block = source.block.data();
    const uint64_t size = source.file.Size();
    if (source.offset >= size) {
        return 0;
    }
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>(size - source.offset, static_cast<uint64_t>(source.block.size())));
    const size_t got = source.file.ReadAt(source.offset, source.block.data(), want);
    if (got == 0) {
        archive_set_error(reader, EIO,
                          "the container could not be read at byte %llu of %llu (it shrank, or "
                          "the system refused the read)",
                          static_cast<unsigned long long>(source.offset),
                          static_cast<unsigned long long>(size));
        return ARCHIVE_FATAL;
    }
    source.offset += got;
    return static_cast<la_ssize_t>(got);
}

la_int64_t SeekHeld(archive*, void* data, la_int64_t offset, int whence) {
    auto& source = *static_cast<HeldSource*>(data);
    const auto size = static_cast<la_int64_t>(source.file.Size());
    la_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<la_int64_t>(source.offset);
    } else if (whence == SEEK_END) {
        base = size;
    } else if (whence != SEEK_SET) {
        return ARCHIVE_FATAL;
    }
    // Both lie within the file's size (below 2^63), so the sum cannot
    // overflow once `offset` is checked against them.
    if (offset < -base || offset > size - base) {
        return ARCHIVE_FATAL;
    }
    source.offset = static_cast<uint64_t>(base + offset);
    return static_cast<la_int64_t>(source.offset);
}

la_int64_t SkipHeld(archive*, void* data, la_int64_t request) {
    auto& source = *static_cast<HeldSource*>(data);
    const uint64_t left = source.file.Size() - std::min(source.offset, source.file.Size());
    const uint64_t skipped = request > 0 ? std::min(static_cast<uint64_t>(request), left) : 0;
    source.offset += skipped;
    return static_cast<la_int64_t>(skipped);
}

int OpenHeld(archive* reader, HeldSource& source) {
    archive_read_set_callback_data(reader, &source);
    archive_read_set_read_callback(reader, ReadHeld);
    archive_read_set_seek_callback(reader, SeekHeld);
    archive_read_set_skip_callback(reader, SkipHeld);
    return archive_read_open1(reader);
}

struct ArchiveFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

std::string ArchiveWords(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "libarchive gave no reason";
}

std::string BaseFormat(int format) {
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
        case ARCHIVE_FORMAT_ZIP:
            return "zip";
        case ARCHIVE_FORMAT_7ZIP:
            return "7z";
        case ARCHIVE_FORMAT_RAR:
            return "rar";
        case ARCHIVE_FORMAT_RAR_V5:
            return "rar5";
        case ARCHIVE_FORMAT_CAB:
            return "cab";
        case ARCHIVE_FORMAT_ISO9660:
            return "iso9660";
        case ARCHIVE_FORMAT_TAR:
            return "tar";
        case ARCHIVE_FORMAT_CPIO:
            return "cpio";
        case ARCHIVE_FORMAT_RAW:
            return "";
        default:
            return "other";
    }
}

// "zip", "tar+gzip", "xz" (a lone stream): the format and the filters
// around it, innermost first. Empty for a raw stream without a filter,
// which is no container.
std::string FormatOf(archive* reader) {
    std::string name = BaseFormat(archive_format(reader));
    const int filters = archive_filter_count(reader);
    for (int i = 0; i + 1 < filters; ++i) {
        const char* filter = archive_filter_name(reader, i);
        name += (name.empty() ? "" : "+") + std::string(filter != nullptr ? filter : "filter");
    }
    return name;
}

// The name of a lone compressed stream's content: the container's name
// without its last extension ("invoice.pdf.exe.gz" holds "invoice.pdf.exe").
std::string StreamMemberName(const std::string& leaf) {
    const size_t dot = leaf.rfind('.');
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

std::string EntryName(archive* reader, archive_entry* entry) {
#if defined(_WIN32)
    // An ISO image's Rock Ridge names are bytes, which libarchive hands on
    // as they are (its Joliet names are converted to UTF-16, and the bytes
    // it would make of those are not UTF-8 beyond ASCII, or none at all):
    // bytes that are UTF-8 are the name, as natively.
    if ((archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ISO9660) {
        std::u16string units;
        const char* bytes = archive_entry_pathname(entry);
        if (bytes != nullptr && Utf8ToUtf16(bytes, units)) {
            return bytes;
        }
    }
    // Everything else: libarchive's own form of the name on Windows, UTF-16.
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (wide != nullptr) {
        return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide)));
    }
#else
    (void)reader;
#endif
    const char* utf8 = archive_entry_pathname_utf8(entry);
    if (utf8 != nullptr) {
        return utf8;
    }
    const char* raw = archive_entry_pathname(entry);
    return raw != nullptr ? raw : "";
}

ContainerMember NotExamined(std::string name, Reason reason, std::string message,
                            std::string limit = {}) {
    ContainerMember member;
    member.name = std::move(name);
    member.limit = std::move(limit);
    member.outcome = Outcome::NotExamined(reason, std::move(message));
    return member;
}

// What a failure of libarchive's means. Memory refused is the worker's
// bound on its address space, a limit; libarchive says so in words when a
// member or the headers are encrypted or use a method it lacks; anything
// else is damage.
struct Failure {
    Reason reason = Reason::kDamaged;
    std::string message;
    std::string limit;
};

Failure FailureOf(archive* reader, const ContainerLimits& limits) {
    Failure failure;
    failure.message = ArchiveWords(reader);
    const std::string& words = failure.message;
    if (archive_errno(reader) == ENOMEM) {
        failure.reason = Reason::kLimit;
        failure.limit = "memory";
        failure.message =
            "libarchive needed more memory than a worker may use while it reads a container (" +
            std::to_string(AddressSpaceBoundFor(limits.addressSpace, limits.memberBytes)) +
            " bytes of address space, --container-memory): " + words;
    } else if (words.find("assphrase") != std::string::npos ||
               words.find("ncrypt") != std::string::npos) {
        failure.reason = Reason::kEncrypted;
    } else if (words.find("nsupported") != std::string::npos ||
               words.find("not supported") != std::string::npos) {
        failure.reason = Reason::kUnsupported;
    }
    return failure;
}

// What reading a member's bytes came to.
struct Unpacked {
    Reason reason = Reason::kNone;
    std::string message;
    std::string limit;
    bool fatal = false;  // the container cannot be read further
};

// What one container has unpacked so far, against its own size: the bytes
// of its members can have been packed in no more than the whole file. A
// member's own share of the packed bytes cannot be told in general: a solid
// 7z packs its members in one stream, unpacked ahead, and libarchive's count
// of the bytes read jumps about as the reader seeks.
struct RatioWatch {
    uint64_t containerBytes = 1;
    uint64_t unpacked = 0;
};

// `shared`: the total size is this part's share, the container being read
// in parts.
Unpacked Unpack(archive* reader, MemberFile& file, const ContainerLimits& limits,
                ContainerBudget& budget, RatioWatch& ratio, bool shared) {
    Unpacked result;
    std::vector<char> buffer(kChunk);
    uint64_t written = 0;
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got == 0) {
            return result;
        }
        if (got < 0) {
            Failure failure = FailureOf(reader, limits);
            result.reason = failure.reason;
            result.message = std::move(failure.message);
            result.limit = std::move(failure.limit);
            result.fatal = got == ARCHIVE_FATAL || result.reason == Reason::kLimit;
            return result;
        }
        const auto size = static_cast<uint64_t>(got);
        written += size;
        budget.bytes += size;
        if (written > limits.memberBytes) {
            result = {Reason::kLimit,
                      "it unpacks to more than " + std::to_string(limits.memberBytes) +
                          " bytes (--container-member-size)",
                      "member-size"};
            return result;
        }
        if (budget.bytes > limits.totalBytes) {
            result = {Reason::kLimit,
                      "the members unpack to more than " + std::to_string(limits.totalBytes) +
                          (shared ? " bytes in all (its share of --container-total-size, the "
                                    "container being read by several workers)"
                                  : " bytes in all (--container-total-size)"),
                      "total-size"};
            result.fatal = true;
            return result;
        }
        ratio.unpacked += size;
        if (written > kRatioFrom && ratio.unpacked / ratio.containerBytes > limits.ratio) {
            result = {Reason::kLimit,
                      "its container unpacks to more than " + std::to_string(limits.ratio) +
                          " times its own size (--container-ratio)",
                      "ratio"};
            return result;
        }
        if (std::chrono::steady_clock::now() > budget.deadline) {
            result = {Reason::kLimit,
                      "the container took more than " + std::to_string(limits.seconds) +
                          " s (--container-time)",
                      "time"};
            result.fatal = true;
            return result;
        }
        if (!file.Write(buffer.data(), static_cast<size_t>(size))) {
            result.reason = Reason::kOpenFailed;
            result.message = "cannot lay the member out (a full disk?)";
            return result;
        }
    }
}

}  // namespace

bool WalkContainer(const HeldFile& file, const std::string& leaf, ContainerMagic magic,
                   const NativePath& scratch, const std::string& folderLeaf,
                   const ContainerLimits& allLimits, ContainerBudget& budget,
                   const ExamineMemberFn& examine, ContainerReport& report,
                   const SpreadPart& part) {
    Utf8Names names;
    // A part of the members: a share of the total size, and of the
    // container's own size for the ratio.
    ContainerLimits limits = allLimits;
    const uint64_t shares = part.IsPart() ? part.count : 1;
    limits.totalBytes = allLimits.totalBytes / shares;
    ArchiveReader reader(archive_read_new());
    if (!reader) {
        report.members.push_back(
            NotExamined({}, Reason::kUnsupported, "libarchive could not start"));
        report.members.back().rest = true;
        return true;
    }
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    archive_read_support_format_raw(reader.get());
    Utf8Names::Tell(reader.get());
    HeldSource source{file};
    const bool opened = OpenHeld(reader.get(), source) == ARCHIVE_OK;
    MemberFolder folder;
    std::string error;
    bool first = true;
    RatioWatch ratio;
    ratio.containerBytes = std::max<uint64_t>(file.Size() / shares, 1);
    // The place of the next of its files among them.
    uint64_t place = 0;
    for (;;) {
        const auto rest = [&](Reason reason, std::string message, std::string limit,
                              std::string next) {
            report.members.push_back(
                NotExamined(std::move(next), reason, std::move(message), std::move(limit)));
            report.members.back().rest = true;
            report.members.back().place = place;
            report.Count(report.members.back().outcome);
        };
        if (std::chrono::steady_clock::now() > budget.deadline) {
            rest(Reason::kLimit,
                 "the container took more than " + std::to_string(limits.seconds) +
                     " s (--container-time)",
                 "time", {});
            break;
        }
        archive_entry* entry = nullptr;
        const int status = opened ? archive_read_next_header(reader.get(), &entry) : ARCHIVE_FATAL;
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status < ARCHIVE_WARN) {
            if (first && magic == ContainerMagic::kWeak) {
                return false;
            }
            if (first) {
                report.format = FormatOf(reader.get());
            }
            // An encrypted 7z header hides even the names: the rest is
            // encrypted, not damaged.
            Failure failure = FailureOf(reader.get(), limits);
            rest(failure.reason,
                 (failure.reason == Reason::kDamaged ? "cannot be read from here on: "
                                                     : "from here on: ") +
                     failure.message,
                 std::move(failure.limit), {});
            break;
        }
        if (first) {
            first = false;
            report.format = FormatOf(reader.get());
            if (report.format.empty()) {
                return false;  // a raw stream without a filter: no container
            }
            if (!folder.Create(scratch, folderLeaf, error)) {
                rest(Reason::kOpenFailed, error, {}, {});
                break;
            }
        }
        const bool raw =
            (archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
        if (!raw && archive_entry_filetype(entry) != AE_IFREG) {
            continue;  // folders, links, devices: no bytes of their own
        }
        const std::string name = raw ? StreamMemberName(leaf) : EntryName(reader.get(), entry);
        // Every part reads every header, and stops at the same member; the
        // part that member is in says so.
        if (budget.members >= limits.members) {
            if (part.Holds(place)) {
                rest(Reason::kLimit,
                     "more than " + std::to_string(limits.members) +
                         " members (--container-members); this one and those after it",
                     "members", name);
            }
            break;
        }
        const uint64_t here = place++;
        if (!part.Holds(here)) {
            ++budget.members;
            continue;  // another part's: libarchive passes over its bytes
        }
        budget.recordBytes += name.size() + 512;
        if (budget.recordBytes > kMaxRecordBytes) {
            rest(Reason::kLimit,
                 "the records of its members would not fit in one worker's answer; this one "
                 "and those after it",
                 "members", name);
            report.members.back().place = here;
            break;
        }
        ++budget.members;
        const std::vector<std::string> parts =
            FitMemberPath(SafeMemberPath(name), folder.RoomForMembers());
        const NativePath would = folder.PathOf(parts);
        ContainerMember member;
        member.name = name;
        member.place = here;
        const auto nameOnly = [&](Reason reason, std::string message, std::string limit) {
            names.Outside([&] { examine({name, would, false}, member); });
            member.outcome.reason = reason;
            member.outcome.message = std::move(message);
            member.limit = std::move(limit);
        };
        bool stop = false;
        if (archive_entry_is_data_encrypted(entry) != 0) {
            nameOnly(Reason::kEncrypted, "its bytes are encrypted; its name was checked", {});
        } else {
            NativePath path;
            MemberFile out = folder.CreateMember(parts, path, error);
            if (!out.IsOpen()) {
                nameOnly(Reason::kOpenFailed, error, {});
            } else {
                const Unpacked unpacked =
                    Unpack(reader.get(), out, limits, budget, ratio, part.IsPart());
                out.Close();
                if (unpacked.reason == Reason::kNone) {
                    names.Outside([&] { examine({name, path, true}, member); });
                } else {
                    nameOnly(unpacked.reason, unpacked.message, unpacked.limit);
                    stop = unpacked.fatal;
                }
                MemberFolder::RemoveMember(path);
            }
        }
        report.Count(member.outcome);
        if (member.outcome.container) {
            const ContainerReport& inner = *member.outcome.container;
            report.examined += inner.examined;
            report.flagged += inner.flagged;
            report.notExamined += inner.notExamined;
        }
        report.members.push_back(std::move(member));
        if (stop) {
            break;
        }
    }
    if (first && report.members.empty() && report.format.empty()) {
        // An archive of no members at all (an empty zip): nothing to read.
        report.format = FormatOf(reader.get());
        if (report.format.empty() && magic == ContainerMagic::kWeak) {
            return false;
        }
    }
    return true;
}

}  // namespace vorn::scan
