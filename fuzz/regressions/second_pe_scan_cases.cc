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
        // Over dense "M", which the scan tests in blocks: a header at the
        // last examined offset and one after it, headers at either side of
        // a block's end, and a region shorter than two blocks.
        {"dense_m_found_at_last_examined", Region(200, 135, 4, 'M')},
        {"dense_m_64_before_end_not_examined", Region(200, 136, 4, 'M')},
        {"dense_m_at_block_end", Region(300, 63, 4, 'M')},
        {"dense_m_after_block_end", Region(300, 64, 4, 'M')},
        {"dense_m_shorter_than_two_blocks", Region(100, 30, 4, 'M')},
    };
}
