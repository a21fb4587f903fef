// Paths whose dots sit at the ends, and lists with empty or lone-dot entries.
#include "regressions/regression_case.h"
#include "support/inputs.h"

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    const std::string loneDot = ".\r\n\r\n";
    const std::string emptyEntry = "\r\r\n.pdf\n";
    return {
        {"dot_first", MatchInput(u".doc.exe")},
        {"two_dots_only", MatchInput(u"..")},
        {"dot_last_only", MatchInput(u"x.")},
        {"lone_dot_entry", MatchInput(u"a..b", &loneDot)},
        {"empty_entry_adjacent_dots", MatchInput(u"a..b", &emptyEntry)},
        {"unpaired_surrogate", MatchInput(u"a.\xD800.b")},
        {"length_past_input", std::string("\x01\xFF\xFF.doc", 7)},
        {"flag_only", std::string(1, '\x01')},
    };
}
