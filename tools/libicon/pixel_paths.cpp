/*
 * Keeps the pixel loops' path in one process-wide atomic, set on first use to the widest usable
 * one and swapped by a PixelPathChoice for its lifetime.
 */
#include "pixel_paths.h"

#include <atomic>

#include "avx2_target.h"
#include "checks/processor_features.h"

namespace vorn::icon {

namespace {

PixelPath Widest() {
    if (IsUsable(PixelPath::kAvx2)) {
        return PixelPath::kAvx2;
    }
    return IsUsable(PixelPath::kSse2) ? PixelPath::kSse2 : PixelPath::kPlain;
}

std::atomic<PixelPath>& Current() {
    // Initialised once, even when threads make the first call together.
    static std::atomic<PixelPath> current(Widest());
    return current;
}

}  // namespace

bool IsUsable(PixelPath path) {
    switch (path) {
        case PixelPath::kPlain:
            return true;
        case PixelPath::kSse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case PixelPath::kAvx2:
#if defined(VORN_HAS_AVX2_ICON)
            // Unlike SSE2, settled at compile time, this also depends on the processor at run
            // time.
            return checks::Processor().avx2;
#else
            return false;
#endif
    }
    return false;
}

PixelPath CurrentPixelPath() {
    return Current().load(std::memory_order_relaxed);
}

// The old path is read before the new one is stored, so nested choices must end in reverse order.
PixelPathChoice::PixelPathChoice(PixelPath path) : m_before(CurrentPixelPath()) {
    Current().store(path, std::memory_order_relaxed);
}

PixelPathChoice::~PixelPathChoice() {
    Current().store(m_before, std::memory_order_relaxed);
}

}  // namespace vorn::icon
