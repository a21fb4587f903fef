// Conversions between the platform interface's portable types and the Win32
// ones. char16_t and wchar_t are both UTF-16 code units on Windows; handles
// travel through the interface as intptr_t.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vorn::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be a UTF-16 code unit");

inline const wchar_t* AsWide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

inline wchar_t* AsWide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

inline HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

inline intptr_t FromHandle(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

}  // namespace vorn::platform::win32
