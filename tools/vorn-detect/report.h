// The three output formats. A reporter sees only records (a shown name and
// its outcome) and the summary; every name and log text passes the one
// escaping function of its format (escape.h).
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "options.h"
#include "output.h"
#include "reorder_window.h"

namespace vorn::scan {

struct Summary {
    uint64_t examined = 0;     // records with a verdict
    uint64_t flagged = 0;      // of those, something found
    uint64_t notExamined = 0;  // records without a verdict
    uint64_t incomplete = 0;   // verdicts given although a check could not look
    uint64_t perCheck[std::size(kChecks)] = {};
    uint64_t linksSkipped = 0;

    void Add(const Outcome& outcome);
};

// Where the text format's reasons go (stderr, clear of the progress line).
using WarnFn = std::function<void(const std::string& text)>;

class Reporter {
  public:
    virtual ~Reporter() = default;
    virtual void Write(const Record& record) = 0;
    virtual void Finish(const Summary& summary) = 0;
};

struct ReportSettings {
    Format format = Format::kText;
    bool explain = false;
    bool nullTerminated = false;  // records end with NUL instead of LF
};

std::unique_ptr<Reporter> MakeReporter(const ReportSettings& settings, Output& out, WarnFn warn);

}  // namespace vorn::scan
