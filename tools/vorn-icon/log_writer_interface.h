// The binary interface of the install's logging DLL, "Vobrin.dll", as the
// icon module uses it: an exported factory "CreateObject(ppWriter, version)"
// (__cdecl, non-zero for success) and a writer whose slot 1 writes a line
// and slot 3 tells whether a level is wanted; slots 0 and 2 are not called.
// Member functions use the compiler's member convention (thiscall on 32-bit
// Windows). Declared with external linkage: the writer's code is the
// logging DLL's, and a class the compiler could see whole would have its
// calls resolved to its own (pure) functions.
#pragma once

#include <cstdint>

#include "icon_detector_interface.h"

namespace vorn::icon {

class ILogWriter {
  public:
    virtual void Reserved0() = 0;
    // Writes one line. `text` is valid only during the call.
    virtual int32_t Write(int32_t level, const char16_t* module, const char16_t* text) = 0;
    virtual void Reserved2() = 0;
    // Non-zero when lines of `level` are wanted.
    virtual int32_t IsLevelEnabled(int32_t level) = 0;

  protected:
    ~ILogWriter() = default;
};

// "CreateObject" of the logging DLL: fills *ppWriter with a writer of
// interface `version`; non-zero for success.
typedef int32_t(VORN_ICON_CALL* PFN_LOG_CREATE_OBJECT)(ILogWriter** ppWriter, int32_t version);

}  // namespace vorn::icon
