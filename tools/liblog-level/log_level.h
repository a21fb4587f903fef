// The names log lines give their levels, for every tool that shows a line:
// "INFO" for 2, "ERROR" for 5, and "L<n>" for any other level n.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::text {

// "INFO" or "ERROR"; null for a level without a name of its own.
inline const char* NamedLevel(int32_t level) {
    switch (level) {
        case 2:
            return "INFO";
        case 5:
            return "ERROR";
        default:
            return nullptr;
    }
}

inline std::string LevelName(int32_t level) {
    const char* named = NamedLevel(level);
    return named != nullptr ? std::string(named) : "L" + std::to_string(level);
}

}  // namespace vorn::text
