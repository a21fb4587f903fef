#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/platform.h"

// A FileMapping holds a descriptor of its own (a duplicate of the file's), as a
// Win32 mapping object keeps its file open after the file's handle is closed;
// m_handle is only the mark that it exists. A MappedView owns its mmap region,
// which stays readable after every descriptor is closed, as a Win32 view does.

namespace vorn::platform {

namespace {

void CloseDescriptor(intptr_t descriptor) {
    close(static_cast<int>(descriptor));
}

}  // namespace

void FileMapping::Close() noexcept {
    if (IsValid()) {
        CloseDescriptor(m_fileHandle);
    }
}

FileMapping FileMapping::Create(const File& file) {
    FileMapping mapping;
    if (!file.IsValid()) {
        return mapping;
    }
    const int fd = static_cast<int>(file.NativeHandle());
    struct stat info;
    // As on Windows, an empty file cannot be mapped.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > SIZE_MAX) {
        return mapping;
    }
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return mapping;
    }
    mapping.m_handle = 1;
    mapping.m_fileHandle = own;
    mapping.m_size = static_cast<uint64_t>(info.st_size);
    return mapping;
}

void MappedView::Close() noexcept {
    if (m_data != nullptr) {
        munmap(const_cast<uint8_t*>(m_data), static_cast<size_t>(m_size));
    }
}

MappedView MappedView::Map(const FileMapping& mapping) {
    MappedView view;
    if (!mapping.IsValid()) {
        return view;
    }
    // The size was checked against SIZE_MAX when the mapping was made.
    const size_t size = static_cast<size_t>(mapping.m_size);
    void* data =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(mapping.m_fileHandle), 0);
    if (data == MAP_FAILED) {
        return view;
    }
    view.m_data = static_cast<const uint8_t*>(data);
    view.m_size = mapping.m_size;
    return view;
}

}  // namespace vorn::platform
