#include "icon_detector_impl.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "checks/byte_view.h"
#include "icon_list.h"
#include "main_icon.h"
#include "module_dir.h"
#include "platform/platform.h"

namespace {

using vorn::icon::IconList;

// A list larger than this is not read (about 25 000 entries).
constexpr std::streamoff kMaxListBytes = 1 << 20;

// "iconlist.dat" beside the module, which is the engine's pim folder.
IconList ReadList() {
    const std::optional<std::filesystem::path> folder = vorn::icon::ModuleDirectory();
    if (!folder) {
        return IconList();
    }
    std::ifstream in(*folder / "iconlist.dat", std::ios::binary);
    if (!in) {
        return IconList();
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxListBytes) {
        return IconList();
    }
    in.seekg(0, std::ios::beg);
    // At most kMaxListBytes, so it fits every size type.
    const std::streamsize length = static_cast<std::streamsize>(size);
    std::string text(static_cast<size_t>(length), '\0');
    in.read(text.data(), length);
    if (in.gcount() != length) {
        return IconList();
    }
    return IconList::Parse(text);
}

// Read on first use; a first use that fails (out of memory) leaves the next
// one to try again.
const IconList& SharedList() {
    static const IconList list = ReadList();
    return list;
}

std::optional<uint64_t> FingerprintOfFile(const char16_t* path) {
    // Declared in the order of opening, so every return closes in reverse.
    vorn::platform::File file = vorn::platform::File::OpenForRead(path);
    if (!file.IsValid()) {
        return std::nullopt;
    }
    vorn::platform::FileMapping mapping = vorn::platform::FileMapping::Create(file);
    if (!mapping.IsValid()) {
        return std::nullopt;
    }
    vorn::platform::MappedView view = vorn::platform::MappedView::Map(mapping);
    if (!view.IsValid()) {
        return std::nullopt;
    }
    return vorn::icon::PeIconFingerprint(vorn::checks::ByteView(view.Data(), view.Size()));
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
        if (list.Empty()) {
            return 0;
        }
        const std::optional<uint64_t> fingerprint = FingerprintOfFile(path);
        return fingerprint && list.Matches(*fingerprint) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
