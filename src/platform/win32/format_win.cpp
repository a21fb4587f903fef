#include <stdio.h>
#include <wchar.h>

#include "platform/platform.h"
#include "platform/win32/win_casts.h"

// The underscore functions are always msvcrt's own, never mingw's replacements
// (which libstdc++ switches on for the unprefixed names): in a wide format "%s"
// takes a wide string.

namespace vorn::platform {

int FormattedLength(const char16_t* format, va_list args) {
    if (format == nullptr) {
        return -1;
    }
    return _vscwprintf(win32::AsWide(format), args);
}

int FormatInto(char16_t* out, size_t capacity, const char16_t* format, va_list args) {
    if (out == nullptr || capacity == 0) {
        return -1;
    }
    out[0] = u'\0';
    if (format == nullptr) {
        return -1;
    }
    // _vsnwprintf writes no NUL when the text fills the count exactly and
    // returns a negative value when it does not fit; the last unit is kept for
    // the NUL in either case.
    const int written = _vsnwprintf(win32::AsWide(out), capacity - 1, win32::AsWide(format), args);
    out[capacity - 1] = u'\0';
    if (written >= 0) {
        out[written] = u'\0';
    }
    return written;
}

}  // namespace vorn::platform
