// While a worker reads a container its address space is bounded (the soft
// RLIMIT_AS, natively), so that an allocation of libarchive's that runs
// away (a dictionary a header asks for, a bug) fails inside that worker and
// costs that container, instead of the machine's memory. Only the reading
// of containers is bounded: a plain file of any size is mapped as before.
#pragma once

#include <cstdint>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace vorn::scan {

// Sanitizers reserve terabytes of shadow address space at the start: any
// bound would fail every allocation after it, so their builds go unbounded.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceBounded = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kAddressSpaceBounded = false;
#else
constexpr bool kAddressSpaceBounded = true;
#endif
#else
constexpr bool kAddressSpaceBounded = true;
#endif

// The bound a worker reads containers with: `bytes` (0: none), but never
// less than a member of `memberBytes` needs to be mapped, with 1 GiB for
// libarchive and the worker's own code beside it.
inline uint64_t AddressSpaceBoundFor(uint64_t bytes, uint64_t memberBytes) {
    const uint64_t floor = memberBytes + (1ull << 30);
    return bytes == 0 ? 0 : (bytes < floor ? floor : bytes);
}

#if !defined(_WIN32)
// Lowers the soft limit to `bytes` for its lifetime (never raises it, and
// leaves it where it was with 0 or in a sanitizer's build), and puts back
// the limit it found.
class AddressSpaceBound {
  public:
    explicit AddressSpaceBound(uint64_t bytes) {
        if (!kAddressSpaceBounded || bytes == 0 || getrlimit(RLIMIT_AS, &m_before) != 0) {
            return;
        }
        if (m_before.rlim_cur != RLIM_INFINITY && m_before.rlim_cur <= bytes) {
            return;
        }
        rlimit bounded = m_before;
        bounded.rlim_cur = static_cast<rlim_t>(bytes);
        m_set = setrlimit(RLIMIT_AS, &bounded) == 0;
    }
    ~AddressSpaceBound() {
        if (m_set) {
            setrlimit(RLIMIT_AS, &m_before);
        }
    }
    AddressSpaceBound(const AddressSpaceBound&) = delete;
    AddressSpaceBound& operator=(const AddressSpaceBound&) = delete;

  private:
    rlimit m_before{};
    bool m_set = false;
};
#else
// A Windows worker is a 32-bit process: its address space is bounded by
// itself (2 GiB for the program, less what is mapped), so a runaway
// allocation of libarchive's fails there too; --container-memory cannot
// lower it further.
class AddressSpaceBound {
  public:
    explicit AddressSpaceBound(uint64_t) {}
};
#endif

}  // namespace vorn::scan
