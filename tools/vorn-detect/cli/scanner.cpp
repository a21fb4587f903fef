#include "cli/scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "cli/options.h"
#include "cli/stdout_sink.h"
#include "report/worker_words.h"
#include "run/in_process_executor.h"
#include "run/run.h"
#if defined(VORN_HAVE_LIBARCHIVE)
#include "run/scratch_workers.h"
#endif
#include "run/worker_command.h"
#include "run/worker_pool.h"
#include "source/path_source.h"
#include "system/host_system.h"
#include "system/interrupt.h"
#include "system/names.h"

namespace vorn::scan {

namespace {

void Error(const std::string& text) {
    std::fputs(("vorn-detect: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

#if defined(_WIN32)
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif

std::unique_ptr<NameList> OpenList(const Options& options, const ListOption& list,
                                   std::string& error) {
    const char delimiter = list.nulSeparated ? '\0' : '\n';
    if (list.name == "-") {
        SetBinaryInput();
        return std::make_unique<NameList>(stdin, false, delimiter, "standard input");
    }
    NativePath path;
    std::FILE* stream = nullptr;
    if (PathFromGiven(list.name, options.unixPaths, path)) {
        stream = OpenForReading(fs::path(path));
    }
    if (stream == nullptr) {
        error = "cannot read the list " + list.name + ": " + LastOpenError();
        return nullptr;
    }
    return std::make_unique<NameList>(stream, true, delimiter, list.name);
}

bool ModuleToLoad(const Options& options, fs::path& path, std::string& shown) {
    if (options.modulePath.empty()) {
        path = ProgramDir() / DefaultModuleName();
        shown = DisplayOf(path.native());
        return true;
    }
    shown = options.modulePath;
    NativePath given;
    if (!PathFromGiven(options.modulePath, options.unixPaths, given)) {
        return false;
    }
    path = fs::path(given);
    return true;
}

// Plain tsv shows no evidence: its files are spared the reading of it.
bool ReportShowsEvidence(const Options& options) {
    return options.format != Format::kTsv || options.explain;
}

ExamineSettings ExamineSettingsOf(const Options& options) {
    ExamineSettings settings;
    settings.selection = options.selection;
    settings.explain = options.explain;
    settings.evidence = ReportShowsEvidence(options);
    // Members are read in worker processes only (a reader of hostile
    // archives is a risk), and only by a scanner built with libarchive.
#if defined(VORN_HAVE_LIBARCHIVE)
    const bool open = !options.inProcess;
#else
    const bool open = false;
#endif
    settings.containers = !options.containers ? ContainerMode::kOff
                          : open              ? ContainerMode::kOpen
                                              : ContainerMode::kShut;
    settings.limits = options.limits;
    settings.spreadFrom = options.spreadFrom;
    // A container ends at its own time limit before the worker's runs out.
    if (options.timeoutSeconds > 0) {
        const uint32_t within = options.timeoutSeconds > 1 ? options.timeoutSeconds * 4 / 5 : 1;
        settings.limits.seconds = std::min(settings.limits.seconds, within);
    }
    return settings;
}

std::unique_ptr<Executor> MakeExecutor(const Options& options, const fs::path& module,
                                       const std::string& shownModule, const NativePath& scratch) {
    ExamineSettings examine = ExamineSettingsOf(options);
    if (options.inProcess) {
        return std::make_unique<InProcessExecutor>(module, shownModule, examine);
    }
    unsigned jobs = options.jobs;
    if (jobs == 0) {
        jobs = std::thread::hardware_concurrency();
        jobs = jobs == 0 ? 1 : jobs;
    }
    // A large zip is read by as many workers as the scan has.
    examine.spread = jobs;
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(options.timeoutSeconds));
    std::vector<std::string> arguments = WorkerArguments({DisplayOf(module.native()), examine});
#if defined(VORN_HAVE_LIBARCHIVE)
    if (!scratch.empty()) {
        return std::make_unique<WorkerPool>(
            jobs, ScratchWorkerLauncher(std::move(arguments), scratch), timeout);
    }
#else
    (void)scratch;
#endif
    return std::make_unique<WorkerPool>(jobs, std::move(arguments), timeout);
}

// Why a scan could not begin, in words.
std::string RefusalWords(const RunResult& result) {
    if (result.refusal == RunResult::Refusal::kIconUnavailable) {
        return "the icon check cannot run: " + result.start.iconMessage +
               "; leave it out with --select ext,ep,bind";
    }
    if (result.refusal == RunResult::Refusal::kExtensionUnavailable) {
        return "the extension check cannot run: " + result.start.extensionUnusable +
               ", so the module reads no decoy extension, and without the install's logging DLL "
               "the scanner cannot tell its files from clean ones; mend or remove the list, or "
               "leave the check out with --select icon,ep,bind";
    }
    return result.start.error.empty() ? WorkerStartWords(result.start.worker) : result.start.error;
}

}  // namespace

int RunScanner(const std::vector<std::string>& args) {
    PrepareOutput();
    if (IsWorkerInvocation(args)) {
        std::string error;
        const int status = RunWorkerInvocation(args, error);
        if (!error.empty()) {
            Error(error);
        }
        return status;
    }
    // Before any thread: every thread then leaves the signals to the watcher.
    RunStop stop;
    WatchInterrupts([&stop](int signal) { stop.Request(signal); });
    Options options;
    std::string error;
    switch (ParseOptions(args, options, error)) {
        case ParseResult::kHelp:
            std::fputs(UsageText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kNothingFound : kNotAllExamined;
        case ParseResult::kVersion:
            std::fputs("vorn-detect " VORN_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? kNothingFound : kNotAllExamined;
        case ParseResult::kUsageError:
            Error(error);
            std::fputs("Try 'vorn-detect --help'.\n", stderr);
            return kCannotRun;
        case ParseResult::kRun:
            break;
    }

#if defined(_WIN32)
    if (options.unixPaths && !WinePathsAvailable()) {
        Error("--unix-paths needs Wine, whose path mapping it uses");
        return kCannotRun;
    }
#endif
    fs::path module;
    std::string shownModule;
    if (!ModuleToLoad(options, module, shownModule)) {
        Error("cannot load the module " + shownModule + ": not a valid path");
        return kCannotRun;
    }
    std::vector<std::unique_ptr<NameList>> lists;
    for (const ListOption& given : options.lists) {
        lists.push_back(OpenList(options, given, error));
        if (!lists.back()) {
            Error(error);
            return kCannotRun;
        }
    }
    std::vector<GivenName> operands;
    for (const Operand& operand : options.operands) {
        operands.push_back({operand.path, operand.label});
    }
    SourceSettings sourceSettings;
    sourceSettings.separator = options.separator != 0 ? options.separator : kNativeSeparator;
    sourceSettings.unixPaths = options.unixPaths;
    if (options.unixPaths && options.separator == 0) {
        sourceSettings.separator = '/';
    }
    PathSource source(sourceSettings, std::move(operands), std::move(lists));

    KeepMemoryFlat();
    NativePath scratchPath;
#if defined(VORN_HAVE_LIBARCHIVE)
    ScanScratch scratch;
    if (ExamineSettingsOf(options).containers == ContainerMode::kOpen) {
        if (!scratch.Create(error)) {
            Error(error);
            return kCannotRun;
        }
        scratchPath = scratch.Path();
    }
#endif
    std::unique_ptr<Executor> executor = MakeExecutor(options, module, shownModule, scratchPath);
    StdoutSink sink({options.format, options.explain, options.nullSeparated},
                    options.progress || StderrIsTerminal(), &Error);
    const RunResult result = Run(ExamineSettingsOf(options), source, *executor, sink, &stop);
    sink.ClearProgress();
    if (result.summary.interrupted != 0) {
        // Every worker has ended; the list may still be inside a read that
        // never returns (a pipe), which the process's end cuts short.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(kInterruptedBase + result.summary.interrupted);
    }
    if (result.refusal != RunResult::Refusal::kNone) {
        Error(RefusalWords(result));
        return kCannotRun;
    }
    std::string why;
    if (sink.OutputFailed(why)) {
        Error("cannot write the output: " + why);
        return kNotAllExamined;
    }
    if (result.summary.flagged > 0) {
        return kSomethingFound;
    }
    return result.summary.notExamined > 0 || result.summary.incomplete > 0 || result.sourceFailed
               ? kNotAllExamined
               : kNothingFound;
}

}  // namespace vorn::scan
