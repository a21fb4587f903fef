#include <fcntl.h>

#include <string_view>

#include "examine/held_open.h"
#include "platform/platform.h"

namespace vorn::scan {

namespace {

struct HeldOpen {
    const std::u16string* path = nullptr;
    int fd = -1;
};
thread_local HeldOpen t_held;

}  // namespace

HeldOpenScope::HeldOpenScope(const std::u16string& path, intptr_t handle) {
    t_held = {&path, static_cast<int>(handle)};
}

HeldOpenScope::~HeldOpenScope() {
    t_held = HeldOpen();
}

int RouteHeldOpens() {
    return 0;
}

}  // namespace vorn::scan

// The platform layer's question (platform/platform.h, kHeldOpenSymbol): a new
// descriptor of the file held under `path` on this thread, or -1. Exported
// from the program (see the examine room's link options).
extern "C" __attribute__((visibility("default"))) int vorn_posix_held_open(const char16_t* path) {
    const vorn::scan::HeldOpen& held = vorn::scan::t_held;
    if (held.path == nullptr || path == nullptr || std::u16string_view(path) != *held.path) {
        return -1;
    }
    // The module only maps the file and asks its size, so a duplicate that
    // shares the held descriptor's offset serves. Without one the module's
    // open fails (its failure line makes the check's verdict missing), never
    // falling back on the name.
    const int fd = fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
    return fd >= 0 ? fd : vorn::platform::kHeldButNotOpened;
}
