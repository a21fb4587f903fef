// The PE header reader and the entry-point check (bit 4).
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "logging/log.h"
#include "platform/platform.h"

using vorn::checks::ByteView;

namespace {

constexpr uint64_t kDosHeaderSize = 64;
constexpr uint64_t kLfaNewOffset = 60;
// Signature, file header, and the optional header through AddressOfEntryPoint.
constexpr uint64_t kNtFieldsRead = 44;
constexpr uint64_t kNumberOfSectionsOffset = 6;
constexpr uint64_t kSizeOfOptionalHeaderOffset = 20;
constexpr uint64_t kAddressOfEntryPointOffset = 40;
constexpr uint64_t kOptionalHeaderOffset = 24;
constexpr uint64_t kSectionHeaderSize = sizeof(PeSectionHeader);
constexpr uint64_t kVirtualSizeOffset = 8;
constexpr uint64_t kVirtualAddressOffset = 12;

static_assert(sizeof(PeSectionHeader) == 40, "a section header is 40 bytes");

// What the headers of an image say, read from the mapped file. No signature,
// machine or magic is looked at; the only test is that every byte read lies
// inside the file.
struct PeHeaders {
    uint16_t numberOfSections = 0;
    uint32_t entryPoint = 0;
    ByteView sectionTable;
};

std::optional<PeHeaders> ReadPeHeaders(const ByteView& file) {
    if (file.Size() < kDosHeaderSize) {
        return std::nullopt;
    }
    const std::optional<int32_t> lfaNew = file.ReadI32(kLfaNewOffset);
    if (!lfaNew || *lfaNew < 0) {
        return std::nullopt;
    }
    const uint64_t ntOffset = static_cast<uint64_t>(*lfaNew);
    const std::optional<ByteView> nt = file.Sub(ntOffset, kNtFieldsRead);
    if (!nt) {
        return std::nullopt;
    }
    PeHeaders headers;
    headers.numberOfSections = nt->ReadU16(kNumberOfSectionsOffset).value_or(0);
    headers.entryPoint = nt->ReadU32(kAddressOfEntryPointOffset).value_or(0);
    const uint16_t sizeOfOptionalHeader = nt->ReadU16(kSizeOfOptionalHeaderOffset).value_or(0);

    // The table follows the optional header as large as the file header claims.
    const uint64_t tableOffset = ntOffset + kOptionalHeaderOffset + sizeOfOptionalHeader;
    const std::optional<ByteView> table =
        file.Sub(tableOffset, kSectionHeaderSize * headers.numberOfSections);
    if (!table) {
        return std::nullopt;
    }
    headers.sectionTable = *table;
    return headers;
}

}  // namespace

bool GetPeInfo(const char16_t* path, std::unique_ptr<PeSectionHeader[]>& sections,
               int32_t& sectionCount, uint32_t& entryPoint) {
    // Declared in the order of opening, so every return closes in reverse.
    vorn::platform::File file = vorn::platform::File::OpenForRead(path);
    if (!file.IsValid()) {
        Log(LOG_ERROR, kLogModule, u"GetPeInfo 打开文件失败！Path: %s\n", path);
        return false;
    }
    vorn::platform::FileMapping mapping = vorn::platform::FileMapping::Create(file);
    if (!mapping.IsValid()) {
        Log(LOG_ERROR, kLogModule, u"CreateFileMapping 失败 ！Path: %s\n", path);
        return false;
    }
    vorn::platform::MappedView view = vorn::platform::MappedView::Map(mapping);
    if (!view.IsValid()) {
        Log(LOG_ERROR, kLogModule, u"MapViewOfFile 失败！Path: %s\n", path);
        return false;
    }

    // Headers that do not fit in the file fail without a line of their own;
    // the caller reports the failure.
    const std::optional<PeHeaders> headers = ReadPeHeaders(ByteView(view.Data(), view.Size()));
    if (!headers) {
        return false;
    }
    std::unique_ptr<PeSectionHeader[]> copy(new (std::nothrow)
                                                PeSectionHeader[headers->numberOfSections]);
    if (!copy) {
        return false;
    }
    if (!headers->sectionTable.Empty()) {
        std::memcpy(copy.get(), headers->sectionTable.Data(),
                    static_cast<size_t>(headers->sectionTable.Size()));
    }

    sections = std::move(copy);
    sectionCount = headers->numberOfSections;
    entryPoint = headers->entryPoint;

    view = vorn::platform::MappedView();
    mapping = vorn::platform::FileMapping();
    file = vorn::platform::File();
    LogInfo(kLogModule, u"GetPeInfo成功！Path: %s\n", path);
    return true;
}

bool CheckEntryPoint(const char16_t* path) {
    bool anomaly = false;
    if (path != nullptr) {
        std::unique_ptr<PeSectionHeader[]> sections;
        int32_t sectionCount = 0;
        uint32_t entry = 0;
        if (!GetPeInfo(path, sections, sectionCount, entry)) {
            Log(LOG_ERROR, kLogModule, u"GetPeInfo失败！Path: %s\n", path);
        } else if (sectionCount > 0) {
            // Only the first entry of the table counts, wherever it lies.
            const ByteView first(sections[0].bytes, sizeof sections[0].bytes);
            const uint32_t va = first.ReadU32(kVirtualAddressOffset).value_or(0);
            const uint32_t vs = first.ReadU32(kVirtualSizeOffset).value_or(0);
            // The end is exclusive, and the sum is taken modulo 2^32: a range
            // that passes 2^32 - 1 wraps and then holds no entry point.
            const uint32_t end = va + vs;
            anomaly = entry < va || entry >= end;
            if (anomaly) {
                LogInfo(kLogModule, u"存在PE入口点异常！Path: %s\n", path);
            } else {
                LogInfo(kLogModule, u"PE入口点正常！Path: %s\n", path);
            }
        } else {
            // An image without sections has nowhere a valid entry point can lie.
            anomaly = true;
        }
    }
    if (anomaly) {
        LogInfo(kLogModule, u"检测到PE入口点异常,file=%s\n", path);
    } else {
        LogInfo(kLogModule, u"未检测到PE入口点异常,file=%s\n", path);
    }
    return anomaly;
}
