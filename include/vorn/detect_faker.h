// Public face of VornDetectFaker: the detector interface, its result bits and
// the two exported factory functions.
//
// A host loads the module, looks up "CreateObject" and "ReleaseObject" by name,
// creates a detector, calls Detect as often as it likes from one thread at a
// time, and hands the detector back through ReleaseObject.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
// Exported functions and component factories use the platform's C convention.
#define VORN_CALL __cdecl
// Paths and texts are NUL-terminated UTF-16 strings.
typedef wchar_t VornChar;
#else
#define VORN_CALL
typedef char16_t VornChar;
#endif

// Selection and result bits of Detect.
enum : int32_t {
    DF_EXTENSION = 1,   // a decoy extension in front of the real one ("report.doc.exe")
    DF_ICON = 2,        // a deceptive icon, decided by the product's icon module
    DF_ENTRYPOINT = 4,  // the PE entry point lies outside the first section
    DF_BIND = 8,        // a second PE image follows the first one's section table
    DF_ALL = -1,        // 0xFFFFFFFF: every check
};

// The detector. Its single slot is Detect; it has no destructor slot and is
// given back through ReleaseObject.
class IDetectFaker {
  public:
    // Runs the checks selected in `selection` on the file at `path` and returns
    // the bits of those that found something.
    virtual int32_t Detect(const VornChar* path, int32_t selection) = 0;

  protected:
    ~IDetectFaker() = default;
};

extern "C" {
// Creates a detector and stores it in *ppDetector. Returns 1 on success, 0 on
// failure (then *ppDetector is left untouched). Exported as ordinal 1.
int32_t VORN_CALL CreateObject(IDetectFaker** ppDetector);

// Destroys a detector made by CreateObject. Returns 0 for a null pointer,
// otherwise 1. Exported as ordinal 2.
int32_t VORN_CALL ReleaseObject(void* pDetector);
}

typedef int32_t(VORN_CALL* PFN_VORN_CREATE_OBJECT)(IDetectFaker** ppDetector);
typedef int32_t(VORN_CALL* PFN_VORN_RELEASE_OBJECT)(void* pDetector);
