// The command line of vorn-detect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/container.h"
#include "model/spread.h"
#include "report/report.h"

namespace vorn::scan {

// A PATH operand, as given, and the text it is printed as.
struct Operand {
    std::string path;   // bytes as given
    std::string label;  // shown instead of the path (empty: the path itself)
};

// A list of names to examine.
struct ListOption {
    std::string name;   // "-": standard input
    bool nulSeparated;  // --files-from0 always; --files-from with --null
};

struct Options {
    int32_t selection = -1;  // DF_ALL, and the name
    Format format = Format::kText;
    std::string modulePath;  // empty: beside the scanner
    bool explain = false;
    unsigned jobs = 0;              // 0: one per core
    bool inProcess = false;         // examine in the scanner's own process
    unsigned timeoutSeconds = 120;  // the longest one file may take in a worker; 0: no limit
    char separator = 0;             // 0: the platform's
    std::vector<ListOption> lists;  // --files-from and --files-from0, in the order given
    bool nullSeparated = false;     // --files-from's names and the records end with NUL
    bool unixPaths = false;         // names are Unix paths (the Windows scanner under Wine)
    bool progress = false;          // show progress even when stderr is not a terminal
    bool containers = true;         // open containers (--no-containers: files like any other)
    ContainerLimits limits;
    uint64_t spreadFrom = kDefaultSpreadFrom;  // a zip this large is read by several workers
    std::vector<Operand> operands;
};

enum class ParseResult { kRun, kHelp, kVersion, kUsageError };

// Parses the arguments after the program name. On a usage error `error` says
// what is wrong.
ParseResult ParseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error);

// The text --help prints.
const std::string& UsageText();

}  // namespace vorn::scan
