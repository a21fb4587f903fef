// The three output formats of vorn-detect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "file_list.h"
#include "options.h"
#include "scan.h"

namespace vorn::scan {

// The names of the four checks, by bit: ext, icon, ep, bind.
struct CheckInfo {
    int32_t bit;
    const char* name;
};
extern const CheckInfo kChecks[4];

struct Summary {
    size_t examined = 0;
    size_t flagged = 0;
    size_t perCheck[4] = {};

    void Add(int32_t result);
};

class Reporter {
  public:
    virtual ~Reporter() = default;
    virtual void File(const ScanFile& file, const FileOutcome& outcome) = 0;
    virtual void Finish(const Summary& summary) = 0;
};

// A reporter writing to `out` (UTF-8, "\n" line ends).
std::unique_ptr<Reporter> MakeReporter(Format format, bool explain, std::FILE* out);

}  // namespace vorn::scan
