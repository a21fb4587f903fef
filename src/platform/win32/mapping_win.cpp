#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win_casts.h"

namespace vorn::platform {

using win32::AsHandle;

void FileMapping::Close() noexcept {
    if (IsValid()) {
        CloseHandle(AsHandle(m_handle));
    }
}

FileMapping FileMapping::Create(const File& file) {
    FileMapping mapping;
    if (!file.IsValid()) {
        return mapping;
    }
    HANDLE fileHandle = AsHandle(file.NativeHandle());
    // Maximum size 0: the whole file. An empty file cannot be mapped.
    HANDLE handle = CreateFileMappingW(fileHandle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return mapping;
    }
    mapping.m_handle = win32::FromHandle(handle);
    mapping.m_fileHandle = file.NativeHandle();
    // The file is open without write sharing, so its size stays as mapped.
    LARGE_INTEGER size;
    if (!GetFileSizeEx(fileHandle, &size) || size.QuadPart <= 0) {
        return FileMapping();  // `mapping` closes the mapping handle.
    }
    mapping.m_size = static_cast<uint64_t>(size.QuadPart);
    return mapping;
}

void MappedView::Close() noexcept {
    if (m_data != nullptr) {
        UnmapViewOfFile(m_data);
    }
}

MappedView MappedView::Map(const FileMapping& mapping) {
    MappedView view;
    if (!mapping.IsValid()) {
        return view;
    }
    void* data = MapViewOfFile(AsHandle(mapping.m_handle), FILE_MAP_READ, 0, 0, 0);
    if (data == nullptr) {
        return view;
    }
    view.m_data = static_cast<const uint8_t*>(data);
    view.m_size = mapping.m_size;
    // Never report more bytes than the view really spans, whatever the file did
    // between the mapping and the view.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(data, &info, sizeof(info)) == sizeof(info) && info.RegionSize < view.m_size) {
        view.m_size = info.RegionSize;
    }
    return view;
}

}  // namespace vorn::platform
