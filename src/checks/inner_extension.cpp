/*
 * Searches backwards twice, the second time from just before the last dot.
 */
#include "checks/inner_extension.h"

namespace vorn::checks {

std::optional<DotPair> FindLastTwoDots(std::u16string_view path) {
    const size_t last = path.rfind(u'.');
    // At index 0, last - 1 would wrap and find the same dot again.
    if (last == std::u16string_view::npos || last == 0) {
        return std::nullopt;
    }
    const size_t prev = path.rfind(u'.', last - 1);
    if (prev == std::u16string_view::npos) {
        return std::nullopt;
    }
    return DotPair{prev, last};
}

}  // namespace vorn::checks
