// Detect over a list of files, by one or more workers, each with a detector
// of its own; the outcomes come back in the order of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_list.h"
#include "log_tap.h"
#include "module_host.h"

namespace vorn::scan {

struct FileOutcome {
    int32_t result = 0;
    std::vector<LogLine> lines;  // with --explain
};

using ReportFn = std::function<void(size_t index, FileOutcome& outcome)>;

// Examines `files` with up to `jobs` workers and calls `report` on the calling
// thread for each file, in list order, as soon as it and all before it are
// done. False with `error` when a detector cannot be created.
bool RunScan(const ModuleHost& host, const std::vector<ScanFile>& files, int32_t selection,
             unsigned jobs, bool collectLines, const ReportFn& report, std::string& error);

}  // namespace vorn::scan
