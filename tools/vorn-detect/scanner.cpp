#include "scanner.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "file_list.h"
#include "host_system.h"
#include "log_tap.h"
#include "module_host.h"
#include "options.h"
#include "progress.h"
#include "report.h"
#include "scan.h"

namespace vorn::scan {

namespace {

constexpr int kNothingFound = 0;
constexpr int kSomethingFound = 1;
constexpr int kFailed = 2;

void Error(const std::string& text) {
    std::fputs(("vorn-detect: " + text + "\n").c_str(), stderr);
}

#if defined(_WIN32)
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif

// Every operand must name an existing file or folder.
bool CheckOperands(const Options& options, const std::vector<fs::path>& nativeArgs) {
    bool ok = true;
    for (const Operand& operand : options.operands) {
        std::error_code ec;
        const fs::file_status status = fs::status(nativeArgs[operand.argIndex], ec);
        if (!fs::exists(status)) {
            Error("no such file or folder: " + operand.label);
            ok = false;
        } else if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
            Error("not a file or folder: " + operand.label);
            ok = false;
        }
    }
    return ok;
}

bool LoadModule(const Options& options, ModuleHost& host) {
    fs::path path = ProgramDir() / DefaultModuleName();
    std::string shown = PathToUtf8(path);
    if (!options.modulePath.empty()) {
        shown = options.modulePath;
        if (!PathFromUtf8(options.modulePath, path)) {
            Error("cannot load the module " + shown + ": not a valid path");
            return false;
        }
    }
    std::string error;
    if (!host.Load(path, shown, error)) {
        Error(error);
        return false;
    }
    return true;
}

}  // namespace

int RunScanner(const std::vector<std::string>& utf8Args, const std::vector<fs::path>& nativeArgs) {
    PrepareOutput();
    Options options;
    std::string error;
    switch (ParseOptions(utf8Args, options, error)) {
        case ParseResult::kHelp:
            std::fputs(UsageText(), stdout);
            return kNothingFound;
        case ParseResult::kUsageError:
            Error(error);
            std::fputs("Try 'vorn-detect --help'.\n", stderr);
            return kFailed;
        case ParseResult::kRun:
            break;
    }
    if (!CheckOperands(options, nativeArgs)) {
        return kFailed;
    }
    ModuleHost host;
    if (!LoadModule(options, host)) {
        return kFailed;
    }
    if (options.explain && !InstallLogTap(error)) {
        Error("--explain: " + error + "; no log lines will be shown");
    }

    Progress progress(StderrIsTerminal());
    auto warn = [&](const std::string& text) {
        progress.Clear();
        Error(text);
    };
    const char separator = options.separator != 0 ? options.separator : kNativeSeparator;
    std::vector<ScanFile> files;
    for (const Operand& operand : options.operands) {
        CollectFiles({nativeArgs[operand.argIndex], operand.label}, separator, files, warn);
        progress.Walking(files.size());
    }

    unsigned jobs = options.jobs;
    if (jobs == 0) {
        jobs = std::thread::hardware_concurrency();
        jobs = jobs == 0 ? 1 : jobs;
    }
    std::unique_ptr<Reporter> reporter = MakeReporter(options.format, options.explain, stdout);
    Summary summary;
    const bool ran = RunScan(
        host, files, options.selection, jobs, options.explain,
        [&](size_t index, FileOutcome& outcome) {
            progress.Clear();
            reporter->File(files[index], outcome);
            summary.Add(outcome.result);
            progress.Examined(index + 1, files.size());
        },
        error);
    progress.Clear();
    if (!ran) {
        Error(error);
        return kFailed;
    }
    reporter->Finish(summary);
    std::fflush(stdout);
    return summary.flagged > 0 ? kSomethingFound : kNothingFound;
}

}  // namespace vorn::scan
