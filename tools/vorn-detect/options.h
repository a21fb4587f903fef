// The command line of vorn-detect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::scan {

enum class Format { kText, kTsv, kJson };

// A PATH operand, as given, and the text it is printed as.
struct Operand {
    size_t argIndex;    // its place in the arguments, for the exact native text
    std::string path;   // UTF-8
    std::string label;  // UTF-8; the path itself unless --label gave another
};

struct Options {
    int32_t selection = -1;  // DF_ALL
    Format format = Format::kText;
    std::string modulePath;  // UTF-8; empty: beside the scanner
    bool explain = false;
    unsigned jobs = 0;   // 0: one per core
    char separator = 0;  // 0: the platform's
    std::vector<Operand> operands;
};

enum class ParseResult { kRun, kHelp, kUsageError };

// Parses the arguments after the program name (UTF-8). On a usage error
// `error` says what is wrong.
ParseResult ParseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error);

// The text --help prints.
const char* UsageText();

}  // namespace vorn::scan
