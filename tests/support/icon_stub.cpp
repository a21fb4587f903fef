/*
 * Controls a loaded icon module and reads back what it noted, by calling its exports by name.
 */
#include "icon_stub.h"

#include "vorn/detect_faker.h"

namespace vorn::test {

void IconStub::Configure(int32_t mode, uint32_t answer) {
    m_module.Function<void(VORN_CALL*)(int32_t, uint32_t)>("IconConfigure")(mode, answer);
}

int32_t IconStub::FactoryCalls() const {
    return m_module.Function<int32_t(VORN_CALL*)()>("IconFactoryCalls")();
}

std::vector<std::u16string> IconStub::Asked() const {
    const int32_t n = m_module.Function<int32_t(VORN_CALL*)()>("IconAskedCount")();
    auto get = m_module.Function<const char16_t*(VORN_CALL*)(int32_t)>("IconAsked");
    std::vector<std::u16string> paths;
    for (int32_t i = 0; i < n; ++i) {
        // Copies the text into a string of its own, so the result does not lean on the module's
        // storage.
        paths.emplace_back(get(i));
    }
    return paths;
}

}  // namespace vorn::test
