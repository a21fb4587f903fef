// The icon module's answer for an executable: does its main icon show, in
// any language and at any size, an icon of the list?
#pragma once

#include "checks/byte_view.h"
#include "icon_list.h"

namespace vorn::icon {

// True when an image of the main icon (main_icon.h) that decodes matches a
// listed fingerprint, as it is or without the plate it lies on. Images that
// do not decode are passed over.
bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file);

}  // namespace vorn::icon
