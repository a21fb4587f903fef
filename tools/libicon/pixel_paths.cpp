#include "pixel_paths.h"

#include <atomic>

namespace vorn::icon {

namespace {

bool ProcessorHasAvx2() {
#if defined(__x86_64__)
    // The compiler's runtime asks the processor once, and counts AVX2 only
    // where the system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

PixelPath Widest() {
    if (IsUsable(PixelPath::kAvx2)) {
        return PixelPath::kAvx2;
    }
    return IsUsable(PixelPath::kSse2) ? PixelPath::kSse2 : PixelPath::kPlain;
}

std::atomic<PixelPath>& Current() {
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
        case PixelPath::kAvx2: {
            static const bool avx2 = ProcessorHasAvx2();
            return avx2;
        }
    }
    return false;
}

PixelPath CurrentPixelPath() {
    return Current().load(std::memory_order_relaxed);
}

PixelPathChoice::PixelPathChoice(PixelPath path) : m_before(CurrentPixelPath()) {
    Current().store(path, std::memory_order_relaxed);
}

PixelPathChoice::~PixelPathChoice() {
    Current().store(m_before, std::memory_order_relaxed);
}

}  // namespace vorn::icon
