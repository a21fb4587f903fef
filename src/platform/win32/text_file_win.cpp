#include <stdio.h>

#include "platform/platform.h"
#include "platform/win32/win_casts.h"

namespace vorn::platform {

namespace {

FILE* AsStream(void* stream) {
    return static_cast<FILE*>(stream);
}

}  // namespace

void TextFile::Close() noexcept {
    if (m_stream != nullptr) {
        fclose(AsStream(m_stream));
    }
}

TextFile TextFile::Open(const char16_t* path) {
    TextFile file;
    if (path != nullptr) {
        // msvcrt's text mode: CR LF becomes LF, a lone CR stays, 0x1A ends the
        // file. Its open shares the file for reading and writing.
        file.m_stream = _wfopen(win32::AsWide(path), L"r");
    }
    return file;
}

bool TextFile::AtEnd() const {
    return m_stream != nullptr && feof(AsStream(m_stream)) != 0;
}

bool TextFile::HasError() const {
    return m_stream != nullptr && ferror(AsStream(m_stream)) != 0;
}

bool TextFile::ReadLine(char* buffer, int size) {
    if (m_stream == nullptr || buffer == nullptr || size <= 0) {
        return false;
    }
    return fgets(buffer, size, AsStream(m_stream)) != nullptr;
}

}  // namespace vorn::platform
