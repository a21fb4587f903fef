// A second handle to a file, held by the test for as long as it lives, with
// the access and sharing a test chooses (Windows only: only the real platform
// has share modes).
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <ostream>
#include <string>

namespace vorn::test {

class HeldOpen {
  public:
    HeldOpen(const std::u16string& path, DWORD access, DWORD share)
        : m_handle(CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), access, share,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (IsOpen()) {
            CloseHandle(m_handle);
        }
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_handle;
};

// The ways another handle keeps the checks from opening a file, which they
// open for reading with read sharing only.
struct Holder {
    const char* name;
    DWORD access;
    DWORD share;
};
inline void PrintTo(const Holder& holder, std::ostream* os) {
    *os << holder.name;
}
inline const Holder kHolders[] = {
    {"ReadWithoutSharing", GENERIC_READ, 0},
    {"WriteSharingEverything", GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
};

}  // namespace vorn::test
#endif
