// A scan from its source to its output: sequence numbers and the reorder
// window between them, and the executor that examines each candidate (the
// scanner's own process, or a pool of worker processes). It knows neither
// PE files nor formats.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "examine.h"
#include "report.h"
#include "source.h"

namespace vorn::scan {

struct RunSettings {
    std::filesystem::path modulePath;
    std::string shownModule;
    ExamineSettings examine;
    bool inProcess = false;
    unsigned jobs = 1;
    std::chrono::seconds timeout{0};
    std::vector<std::string> workerArguments;
    ReportSettings report;
    bool progress = false;
};

// Scans everything `source` gives and returns the exit status. `error`
// prints a message on stderr.
int Run(const RunSettings& settings, Source& source,
        const std::function<void(const std::string&)>& error);

}  // namespace vorn::scan
