// Names at the analysis's edges, as UTF-16LE bytes: controls alone, an
// override at the very end, unpaired surrogates beside a control, isolates
// left open, a look-alike dot last, and a run of spaces that ends the name.
#include <string>

#include "regressions/regression_case.h"

namespace {

std::string Units(std::u16string_view name) {
    std::string bytes;
    for (char16_t unit : name) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    return {
        {"override_alone", Units(u"\u202E")},
        {"override_last", Units(u"invoice.exe\u202E")},
        {"surrogates_beside_override", Units(u"\xD800\u202E\xDC00.exe")},
        {"isolates_left_open", Units(u"a\u2067b\u2068c\u2066.exe")},
        {"pop_without_push", Units(u"\u202C\u2069x.pdf\u202C")},
        {"look_alike_dot_last", Units(u"invoice\u2024")},
        {"spaces_end_the_name", Units(u"report.pdf        ")},
        {"odd_byte", std::string("a\0.\0\x2E", 5)},
        {"empty", ""},
    };
}
