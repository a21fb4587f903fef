// The binary interface the icon module offers its host, the fake-file
// detector: an exported factory "CreateObject" filling an object pointer
// (non-zero for success), and an object whose table's slot 1 answers for a
// NUL-terminated UTF-16 path whether the file's icon deceives (one byte).
// Slot 0 is not called by the host. Member functions use the compiler's
// member convention (thiscall on 32-bit Windows); the factory is __cdecl.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define VORN_ICON_CALL __cdecl
#define VORN_ICON_EXPORT __declspec(dllexport)
#else
#define VORN_ICON_CALL
#define VORN_ICON_EXPORT __attribute__((visibility("default")))
#endif

class IIconDetector {
  public:
    virtual void Reserved0() = 0;
    virtual uint8_t CheckIcon(const char16_t* path) = 0;

  protected:
    ~IIconDetector() = default;
};

extern "C" VORN_ICON_EXPORT int32_t VORN_ICON_CALL CreateObject(IIconDetector** ppObject);
