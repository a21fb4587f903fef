// The bound-executable check (bit 8): another PE image after the first
// image's section table.
#include <cstdint>
#include <optional>

#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "checks/second_pe_scan.h"
#include "logging/log.h"
#include "platform/platform.h"

using vorn::checks::ByteView;

namespace {

constexpr uint64_t kLfaNewOffset = 60;
constexpr uint64_t kNumberOfSectionsOffset = 6;
constexpr int64_t kSectionHeaderSize = 40;
// The size of 32-bit NT headers (4 + 20 + 224), taken whatever the file
// header's SizeOfOptionalHeader says: with the 240-byte optional header of a
// 64-bit image the last 16 bytes of the section table are scanned too.
constexpr int64_t kNtHeadersSize = 248;

// The part of the file after the first image's headers and section table, up
// to the end of the file. Empty (at the file's start) when the file ends
// there or sooner; nothing when the file is too short to say where the table
// ends.
std::optional<ByteView> RegionAfterSectionTable(const ByteView& file) {
    const std::optional<int32_t> lfaNew = file.ReadI32(kLfaNewOffset);
    if (!lfaNew || *lfaNew < 0) {
        return std::nullopt;
    }
    const std::optional<uint16_t> numberOfSections =
        file.ReadU16(static_cast<uint64_t>(*lfaNew) + kNumberOfSectionsOffset);
    if (!numberOfSections) {
        return std::nullopt;
    }
    // All in 64 bits; for a file below 2 GiB the length is what 32-bit
    // arithmetic on the same values gives.
    const int64_t table = kSectionHeaderSize * *numberOfSections;
    const int64_t start = int64_t{*lfaNew} + kNtHeadersSize + table;
    const int64_t length = static_cast<int64_t>(file.Size()) - start;
    if (length <= 0) {
        return file.Sub(0, 0);
    }
    // A positive length ends the region exactly at the end of the file.
    return file.Sub(static_cast<uint64_t>(start), static_cast<uint64_t>(length));
}

}  // namespace

bool CheckBind(const char16_t* path) {
    if (path == nullptr) {
        return false;
    }
    // Declared in the order of opening, so every return closes in reverse.
    vorn::platform::File file = vorn::platform::File::OpenForRead(path);
    if (!file.IsValid()) {
        Log(LOG_ERROR, kLogModule, u"CheckBind 打开文件失败！Path: %s\n", path);
        return false;
    }
    vorn::platform::FileMapping mapping = vorn::platform::FileMapping::Create(file);
    if (!mapping.IsValid()) {
        Log(LOG_ERROR, kLogModule, u"CheckBind >> CreateFileMapping失败！Path: %s\n", path);
        return false;
    }
    vorn::platform::MappedView view = vorn::platform::MappedView::Map(mapping);
    if (!view.IsValid()) {
        Log(LOG_ERROR, kLogModule, u"CheckBind >> MapViewOfFile失败！Path: %s\n", path);
        return false;
    }

    // The size is the view's own, so no read can pass what is mapped.
    const std::optional<ByteView> region =
        RegionAfterSectionTable(ByteView(view.Data(), view.Size()));
    // A file too short for its e_lfanew or NumberOfSections is not scanned.
    const bool found = region && vorn::checks::ScanRegionForSecondPeHeader(*region);

    view = vorn::platform::MappedView();
    mapping = vorn::platform::FileMapping();
    file = vorn::platform::File();
    if (found) {
        LogInfo(kLogModule, u"检测到PE捆绑行为！Path: %s\n", path);
    } else {
        LogInfo(kLogModule, u"未检测到PE捆绑行为！Path: %s\n", path);
    }
    return found;
}

bool CheckBindReported(const char16_t* path) {
    const bool found = CheckBind(path);
    if (found) {
        LogInfo(kLogModule, u"检测PE捆绑行为,file=%s\n", path);
    } else {
        LogInfo(kLogModule, u"未检测PE捆绑行为,file=%s\n", path);
    }
    return found;
}
