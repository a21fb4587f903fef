// The binary interface the icon module offers its host, the fake-file
// detector: an exported factory "CreateObject" filling an object pointer
// (non-zero for success), and an object whose table's slot 1 answers for a
// NUL-terminated UTF-16 path whether the file's icon deceives (one byte).
// Slot 0 is not called by the host. Member functions use the compiler's
// member convention (thiscall on 32-bit Windows); the exports are __cdecl.
//
// A second export, "DescribeIconMatch", which the detector never looks up,
// tells a host that wants to show why a file was flagged which entry of the
// list its icon matched.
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

// For the file at `path` (NUL-terminated UTF-16), asked with the list and in
// the way CheckIcon asks:
// - 1: an image of its main icon matches an entry of iconlist.dat. The
//   entry's label is written to `label` (its bytes as the list holds them,
//   UTF-8 text, up to the first NUL of the line if it has one), cut at a
//   character's boundary to fit `labelBytes` with its NUL; `*distance` is the
//   shape distance of the match (0 to 20; see icon_check.h for which match).
// - 0: no image matches, or the list is missing, empty or refused, or the
//   file is empty, no PE image or has no icon that decodes (CheckIcon
//   answers 0).
// - -1: cannot tell: a null `path` or `distance`, a null `label` with a
//   non-zero `labelBytes`, a file that cannot be opened or mapped, or no
//   memory.
// Unless it returns 1, `*distance` is set to 0 and `label` to "" where they
// can be written. `label` may be null when `labelBytes` is 0.
extern "C" VORN_ICON_EXPORT int32_t VORN_ICON_CALL DescribeIconMatch(const char16_t* path,
                                                                     char* label,
                                                                     uint32_t labelBytes,
                                                                     uint32_t* distance);
