#include "icon_detector_impl.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "checks/byte_view.h"
#include "icon_check.h"
#include "icon_list.h"
#include "icon_log.h"
#include "module_dir.h"
#include "platform/platform.h"

namespace {

using vorn::icon::IconList;

// A list larger than this is not read (about 14 000 entries).
constexpr std::streamoff kMaxListBytes = 1 << 20;

std::u16string Utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A line about the list: `what`, then where it is.
void LogAboutList(const std::u16string& what, const std::filesystem::path& list) {
    vorn::icon::WriteLogLine(vorn::icon::kLogError, what + u" Path: " + list.u16string() + u"\n");
}

// Says why a list that was read flags nothing, or which of its lines were
// passed over.
void LogListOutcome(const IconList& list, const std::filesystem::path& path) {
    const std::u16string reread =
        u", which this module cannot compare (it reads scheme " +
        Utf16(std::to_string(vorn::icon::kFingerprintScheme)) +
        u"), so no icon is flagged. Print the list again with vorn-iconprint.";
    if (list.Refused() && list.Scheme() == 1) {
        LogAboutList(
            u"iconlist.dat states no fingerprint scheme: its fingerprints are of scheme 1" + reread,
            path);
    } else if (list.Refused()) {
        LogAboutList(u"iconlist.dat holds fingerprints of scheme " +
                         Utf16(std::to_string(list.Scheme())) + reread,
                     path);
    } else if (list.RejectedLines() != 0) {
        LogAboutList(u"iconlist.dat has " + Utf16(std::to_string(list.RejectedLines())) +
                         u" lines that are no entries; they are skipped.",
                     path);
    }
}

// "iconlist.dat" beside the module, which is the engine's pim folder.
IconList ReadList() {
    const std::optional<std::filesystem::path> folder = vorn::icon::ModuleDirectory();
    if (!folder) {
        return IconList();
    }
    const std::filesystem::path path = *folder / "iconlist.dat";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogAboutList(u"iconlist.dat cannot be opened, so no icon is flagged.", path);
        return IconList();
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        LogAboutList(u"iconlist.dat cannot be read, so no icon is flagged.", path);
        return IconList();
    }
    if (size > kMaxListBytes) {
        LogAboutList(u"iconlist.dat is larger than 1 MiB and is not read, so no icon is flagged.",
                     path);
        return IconList();
    }
    in.seekg(0, std::ios::beg);
    // At most kMaxListBytes, so it fits every size type.
    const std::streamsize length = static_cast<std::streamsize>(size);
    std::string text(static_cast<size_t>(length), '\0');
    in.read(text.data(), length);
    if (in.gcount() != length) {
        LogAboutList(u"iconlist.dat cannot be read, so no icon is flagged.", path);
        return IconList();
    }
    IconList list = IconList::Parse(text);
    LogListOutcome(list, path);
    return list;
}

// Read on first use; a first use that fails (out of memory) leaves the next
// one to try again.
const IconList& SharedList() {
    static const IconList list = ReadList();
    return list;
}

bool FileShowsListedIcon(const IconList& list, const char16_t* path) {
    // Declared in the order of opening, so every return closes in reverse.
    vorn::platform::File file = vorn::platform::File::OpenForRead(path);
    if (!file.IsValid()) {
        return false;
    }
    vorn::platform::FileMapping mapping = vorn::platform::FileMapping::Create(file);
    if (!mapping.IsValid()) {
        return false;
    }
    vorn::platform::MappedView view = vorn::platform::MappedView::Map(mapping);
    if (!view.IsValid()) {
        return false;
    }
    return vorn::icon::ShowsListedIcon(list, vorn::checks::ByteView(view.Data(), view.Size()));
}

}  // namespace

void CIconDetectorImpl::Reserved0() {}

uint8_t CIconDetectorImpl::CheckIcon(const char16_t* path) {
    if (path == nullptr) {
        return 0;
    }
    // Nothing may leave the call; running out of memory answers "no".
    try {
        const IconList& list = SharedList();
        return !list.Empty() && FileShowsListedIcon(list, path) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
