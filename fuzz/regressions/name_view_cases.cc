// Names at the analysis's edges, as UTF-16LE bytes: controls alone, an
// override at the very end, unpaired surrogates beside a control, isolates
// left open, a look-alike dot last, and a run of spaces that ends the name.
#include <string>

#include "regressions/regression_case.h"
#include "utf8.h"

using vorn::text::Utf16LeBytes;

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    return {
        {"override_alone", Utf16LeBytes(u"\u202E")},
        {"override_last", Utf16LeBytes(u"invoice.exe\u202E")},
        {"surrogates_beside_override", Utf16LeBytes(u"\xD800\u202E\xDC00.exe")},
        {"isolates_left_open", Utf16LeBytes(u"a\u2067b\u2068c\u2066.exe")},
        {"pop_without_push", Utf16LeBytes(u"\u202C\u2069x.pdf\u202C")},
        {"look_alike_dot_last", Utf16LeBytes(u"invoice\u2024")},
        {"spaces_end_the_name", Utf16LeBytes(u"report.pdf        ")},
        {"odd_byte", std::string("a\0.\0\x2E", 5)},
        {"empty", ""},
    };
}
