// The table layout of the component DLL loader.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "logging/get_dll_impl.h"
#include "logging/get_vobrin.h"

namespace vorn::test {
namespace {

// The table slot of a virtual member function, read from a pointer to it. In
// the C++ ABI both targets' compiler follows (the Itanium ABI, also on
// mingw-w64), such a pointer holds 1 plus the member's byte offset in the
// table, then the adjustment of `this`.
template <typename MemberFunction>
std::ptrdiff_t TableSlot(MemberFunction member) {
    struct Representation {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(MemberFunction) == sizeof(Representation), "an Itanium member pointer");
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    EXPECT_EQ(representation.pointer & 1, 1) << "not a virtual member";
    EXPECT_EQ(representation.adjustment, 0);
    return (representation.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(GetDllImplTest, GetDllPathIsTheFirstSlot) {
    EXPECT_EQ(TableSlot(&CGetDllImpl::GetDllPath), 0);
    // The logging DLL's loader overrides that slot.
    EXPECT_EQ(TableSlot(&CGetVobrin::GetDllPath), 0);
}

}  // namespace
}  // namespace vorn::test
