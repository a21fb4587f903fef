// The bound-executable check (bit 8): another PE image after the first
// image's section table.
#include <cstdint>
#include <optional>

#include "checks/bind_region.h"
#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "checks/second_pe_scan.h"
#include "logging/log.h"
#include "platform/platform.h"

using vorn::checks::ByteView;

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
    const std::optional<vorn::checks::BindRegion> region =
        vorn::checks::RegionAfterSectionTable(ByteView(view.Data(), view.Size()));
    // A file too short for its e_lfanew or NumberOfSections is not scanned.
    const bool found = region && vorn::checks::ScanRegionForSecondPeHeader(region->bytes);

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
