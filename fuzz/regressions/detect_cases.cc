// Files whose region after the section table is empty, a single byte, or
// holds a second image at its very edge.
#include "pe_builder.h"
#include "regressions/regression_case.h"
#include "support/inputs.h"

using vorn::pe::PeBuilder;

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    const PeBuilder plain = PeBuilder::Image32().Section(0x1000, 0x10);
    const std::string headers = plain.Build().substr(0, plain.NtHeadersOffset() + 248 + 40);
    return {
        {"region_empty", headers},
        {"region_one_byte", headers + "M"},
        {"region_65_bytes_with_second_header", headers + Region(65, 0, 40)},
        {"region_64_bytes_with_second_header", headers + Region(64, 0, 40)},
        {"sections_count_past_end", PeBuilder::Image32().PokeNumberOfSections(0xFFFF).Build()},
        {"lfanew_past_end", std::string(60, 'M') + std::string("\xF0\xFF\xFF\x7F", 4)},
        {"empty", ""},
    };
}
