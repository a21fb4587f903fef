// Lines at the 99-byte edge of a read and the text-mode cases around it.
#include "regressions/regression_case.h"

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    return {
        {"line_of_98_then_crlf", std::string(98, 'a') + "\r\n"},
        {"line_of_99_then_crlf", std::string(99, 'a') + "\r\n"},
        {"cr_as_99th_byte_then_lf", std::string(98, 'a') + "\r\n" + "b\n"},
        {"cr_at_end_of_file", ".doc\r"},
        {"cr_before_ctrl_z", ".doc\r\x1a.pdf\n"},
        {"nul_first", std::string("\0.doc\n", 6)},
        {"last_byte_alone", std::string(99, 'a') + "b"},
        {"empty", ""},
    };
}
