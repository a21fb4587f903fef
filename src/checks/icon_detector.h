// The interface of the product's icon module, "pim\VornDetectIcon.dll".
#pragma once

#include <cstdint>

#include "vorn/detect_faker.h"

// The detector object the icon module's factory makes. Only slot 1 is called
// here; slot 0 exists in the object but this module never calls it.
class IIconDetector {
  public:
    virtual void Reserved0() = 0;
    // Non-zero when the icon of the file at `path` deceives.
    virtual uint8_t CheckIcon(const char16_t* path) = 0;

  protected:
    ~IIconDetector() = default;
};

// "CreateObject" of the icon module: fills *ppObject; non-zero for success.
typedef int32_t(VORN_CALL* PFN_ICON_CREATE_OBJECT)(IIconDetector** ppObject);
