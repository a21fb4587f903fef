// Where the extension-deception check looks: the text between the last two
// dots of a path, folders included.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorn::checks {

// The indices, in UTF-16 code units, of the second-to-last and the last dot.
struct DotPair {
    size_t prev = 0;
    size_t last = 0;

    // From the second-to-last dot up to, not including, the last one; a lone
    // "." when the two are adjacent.
    std::u16string_view Inner(std::u16string_view path) const {
        return path.substr(prev, last - prev);
    }
    // After the last dot, dot included, to the end of the path.
    std::u16string_view Final(std::u16string_view path) const { return path.substr(last); }
};

// Nothing when the path holds fewer than two dots.
std::optional<DotPair> FindLastTwoDots(std::u16string_view path);

}  // namespace vorn::checks
