// Destruction and moves of the owners of platform.h, the same on every
// platform: each platform gives only Close(), which releases what an owner
// holds. A moved-from owner holds nothing.
#include <utility>

#include "platform/platform.h"

namespace vorn::platform {

File::~File() {
    Close();
}

// The source is left at -1, the value IsValid rejects, so one owner alone holds the handle.
File::File(File&& other) noexcept : m_handle(std::exchange(other.m_handle, kInvalid)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the very handle it is meant to keep.
    if (this != &other) {
        // The old handle must go first; once m_handle is overwritten nothing here could still
        // close it.
        Close();
        m_handle = std::exchange(other.m_handle, kInvalid);
    }
    return *this;
}

FileMapping::~FileMapping() {
    Close();
}

// All three fields move together and the source returns to its default state: 0, -1 and 0.
FileMapping::FileMapping(FileMapping&& other) noexcept
    : m_handle(std::exchange(other.m_handle, 0)),
      m_fileHandle(std::exchange(other.m_fileHandle, -1)),
      m_size(std::exchange(other.m_size, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, 0);
        m_fileHandle = std::exchange(other.m_fileHandle, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

MappedView::~MappedView() {
    Close();
}

// Pointer and size move as a pair, so an emptied view reports a size of 0, not the old length.
MappedView::MappedView(MappedView&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Close();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

RegistryKey::~RegistryKey() {
    Close();
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        Close();
        // Null is what IsValid tests, so the source key reads as not open afterwards.
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

TextFile::~TextFile() {
    Close();
}

TextFile::TextFile(TextFile&& other) noexcept : m_stream(std::exchange(other.m_stream, nullptr)) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
    if (this != &other) {
        Close();
        // IsOpen on the source turns false, as the stream now belongs to this object.
        m_stream = std::exchange(other.m_stream, nullptr);
    }
    return *this;
}

}  // namespace vorn::platform
