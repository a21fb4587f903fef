// The icon detector object the factory hands out: one for the process,
// never freed, safe to call from any thread.
#pragma once

#include <cstdint>

#include "icon_detector_interface.h"

class CIconDetectorImpl final : public IIconDetector {
  public:
    // Slot 0: not called by the detector; does nothing.
    void Reserved0() override;
    // Slot 1: 1 when an image of the main icon of the executable at `path`,
    // in any language, matches an icon in iconlist.dat, 0 otherwise (also
    // for a file that cannot be read, is no PE image or has no icon that
    // decodes, and for a list that is missing or refused).
    uint8_t CheckIcon(const char16_t* path) override;

    // The exported DescribeIconMatch (icon_detector_interface.h): which entry
    // of the list the file's icon matched, from the same list and the same
    // search as CheckIcon. Never throws.
    int32_t DescribeMatch(const char16_t* path, char* label, uint32_t labelBytes,
                          uint32_t* distance);
};
