// While the scanner holds the file it examines, natively every open of that
// file's path for reading by the module and its icon module (through the
// platform layer, see kHeldOpenSymbol in platform/platform.h) opens the file
// held instead of the name: a folder on the path swapped, or the file
// replaced by a link, between the scanner's open and the module's cannot
// change what the module reads. On Windows the hold's sharing keeps the file
// itself from being replaced, but not a folder on its path from being
// renamed (under Wine a Windows program may rename it, and a Unix process
// ignores share modes): there the program's and the product's modules' imports
// of CreateFileW are routed (RouteHeldOpens) so that an open of the path held
// gives a duplicate of the held handle.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::scan {

class HeldOpenScope {
  public:
    // `path` as the module is given it; `handle` the held file's descriptor.
    HeldOpenScope(const std::u16string& path, intptr_t handle);
    ~HeldOpenScope();
    HeldOpenScope(const HeldOpenScope&) = delete;
    HeldOpenScope& operator=(const HeldOpenScope&) = delete;
};

// Makes the modules loaded now ask the scope when they open a file: on
// Windows by routing their imports of CreateFileW (the system's own modules
// are left alone), natively a no-op (the platform layer asks by itself).
// How many modules were routed (natively 0); call it once the detector, and
// so the icon module, is loaded. Routing a module again changes nothing.
int RouteHeldOpens();

}  // namespace vorn::scan
