// Working memory for a number of values known only at run time: on the
// stack up to a size that covers the usual icons, on the heap beyond, so
// that neither an allocation per image nor a large stack frame is needed.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace vorn::icon {

template <typename T, size_t kOnStack>
class SmallBuffer {
  public:
    // Room for `count` values, not initialised.
    explicit SmallBuffer(size_t count) {
        if (count > kOnStack) {
            m_heap.resize(count);
        }
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;

    T* Data() { return m_heap.empty() ? m_stack.data() : m_heap.data(); }

  private:
    std::array<T, kOnStack> m_stack;
    std::vector<T> m_heap;
};

}  // namespace vorn::icon
