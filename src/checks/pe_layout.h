// Where the fields the checks read lie in a PE image: the offsets of the
// PE/COFF format, shared by the checks that read them by rules of their own.
#pragma once

#include <cstdint>

namespace vorn::checks {

// e_lfanew, the signed offset of the NT headers, in the DOS header.
constexpr uint64_t kLfaNewOffset = 60;
// From the start of the NT headers.
constexpr uint64_t kNumberOfSectionsOffset = 6;
constexpr uint64_t kSectionHeaderSize = 40;
// "MZ" and "PE\0\0", read little-endian.
constexpr uint16_t kMzSignature = 0x5A4D;
constexpr uint32_t kPeSignature = 0x00004550;

}  // namespace vorn::checks
