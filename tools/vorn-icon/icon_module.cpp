// The exported factory of the icon module.
#include "icon_detector_impl.h"
#include "icon_detector_interface.h"

namespace {

// Handed to every caller; lives as long as the module.
CIconDetectorImpl g_detector;

}  // namespace

int32_t VORN_ICON_CALL CreateObject(IIconDetector** ppObject) {
    if (ppObject == nullptr) {
        return 0;
    }
    *ppObject = &g_detector;
    return 1;
}
