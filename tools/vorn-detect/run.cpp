#include "run.h"

#include <memory>

#include "host_system.h"
#include "progress.h"
#include "reorder_window.h"
#include "scanner.h"
#include "vorn/detect_faker.h"
#include "worker_pool.h"

namespace vorn::scan {

namespace {

// Files handed to the pool at once.
constexpr size_t kSubmitBatch = 16;

// Room for the files in flight and those waiting for an earlier one.
size_t WindowSize(unsigned jobs) {
    return jobs < 16 ? 1024 : static_cast<size_t>(jobs) * 64;
}

// Refuses a scan whose selected checks cannot all run: a scan without the
// icon module would report every file's icon as unseen.
bool CheckStart(const ExaminerStart& start, const RunSettings& settings,
                const std::function<void(const std::string&)>& error) {
    if (!start.ok) {
        error(start.error);
        return false;
    }
    if ((settings.examine.selection & DF_ICON) != 0 && start.icon == IconState::kUnavailable) {
        error("the icon check cannot run: " + start.iconMessage +
              "; leave it out with --select ext,ep,bind");
        return false;
    }
    if (settings.examine.explain && !start.tapInstalled) {
        error("--explain: " + start.tapMessage + "; no log lines will be shown");
    }
    return true;
}

}  // namespace

int Run(const RunSettings& settings, Source& source,
        const std::function<void(const std::string&)>& error) {
    Progress progress(settings.progress);
    auto warn = [&](const std::string& text) {
        progress.Clear();
        error(text);
    };

    // The examiner: this process's own, or the workers'.
    KeepMemoryFlat();
    std::unique_ptr<Examiner> examiner;
    std::unique_ptr<WorkerPool> pool;
    // Records reach the system as soon as they can leave, before the scanner
    // waits for the next: a scan cut short keeps every record it finished.
    Output out(stdout);
    ReorderWindow window(WindowSize(settings.inProcess ? 1 : settings.jobs),
                         [&out] { out.Flush(); });
    ExaminerStart start;
    if (settings.inProcess) {
        examiner = std::make_unique<Examiner>();
        start = examiner->Start(settings.modulePath, settings.shownModule, settings.examine);
    } else {
        pool = std::make_unique<WorkerPool>(
            settings.jobs, settings.workerArguments,
            std::chrono::duration_cast<std::chrono::milliseconds>(settings.timeout),
            (settings.examine.selection & kNameBit) != 0,
            [&window](uint64_t sequence, Outcome outcome) {
                window.Complete(sequence, std::move(outcome));
            });
        if (!pool->StartFirst(start) && start.error.empty()) {
            start.error = "the first worker could not start";
        }
    }
    if (!CheckStart(start, settings, error)) {
        return kCannotRun;
    }

    std::unique_ptr<Reporter> reporter = MakeReporter(settings.report, out, warn);
    Summary summary;
    uint64_t emitted = 0;
    const EmitFn emit = [&](Record& record) {
        if (out.Failed()) {
            return;
        }
        progress.Clear();
        reporter->Write(record);
        summary.Add(record.outcome);
        progress.Examined(++emitted);
    };

    // Files go to the workers a few at a time, and always before this thread
    // waits for the window: the file it would wait for may be among them.
    std::vector<Job> batch;
    Candidate candidate;
    while (!out.Failed() && source.Next(candidate)) {
        if (pool && window.Full()) {
            pool->Submit(batch);
        }
        const uint64_t sequence = window.Add(std::move(candidate.display), emit);
        if (!candidate.examine) {
            window.Complete(sequence, std::move(candidate.outcome));
        } else if (examiner) {
            window.Complete(sequence, examiner->Examine(candidate.native, candidate.modulePath));
        } else {
            batch.push_back(
                {sequence, std::move(candidate.native), std::move(candidate.modulePath)});
            if (batch.size() >= kSubmitBatch) {
                pool->Submit(batch);
            }
        }
        window.EmitReady(emit);
    }
    if (pool) {
        pool->Submit(batch);
    }
    if (out.Failed()) {
        if (pool) {
            pool->Abort();
        }
    } else {
        window.EmitAll(emit);
        if (pool) {
            pool->Finish();
        }
    }
    progress.Clear();

    summary.linksSkipped = source.LinksSkipped();
    bool listFailed = false;
    std::string listError;
    if (source.ListFailed(listError)) {
        listFailed = true;
        error("the list of names could not be read to its end: " + listError);
    }
    if (!out.Failed()) {
        reporter->Finish(summary);
        out.Flush();
    }
    if (out.Failed()) {
        error("cannot write the output: " + out.Error());
        return kNotAllExamined;
    }
    if (summary.flagged > 0) {
        return kSomethingFound;
    }
    return summary.notExamined > 0 || summary.incomplete > 0 || listFailed ? kNotAllExamined
                                                                           : kNothingFound;
}

}  // namespace vorn::scan
