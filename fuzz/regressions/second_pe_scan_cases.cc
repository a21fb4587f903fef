// The edges of the scan's bounds.
#include <cstdint>
#include <limits>

#include "regressions/regression_case.h"
#include "support/inputs.h"

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    return {
        {"mz_65_before_end_with_signature_11_before_end", Region(80, 15, 54)},
        {"signature_10_before_end", Region(80, 0, 70)},
        {"lfanew_int32_max", Region(128, 0, std::numeric_limits<int32_t>::max())},
        {"lfanew_int32_min", Region(128, 0, std::numeric_limits<int32_t>::min())},
        {"lfanew_equal_to_length", Region(128, 0, 128)},
        {"header_overlapping_signature", Region(70, 0, 2)},
        {"empty", ""},
    };
}
