#include "run/run.h"

#include "run/candidate_feed.h"
#include "run/reorder_window.h"
#include "vorn/detect_faker.h"

namespace vorn::scan {

namespace {

// Room for the files in flight and those waiting for an earlier one.
size_t WindowSize(unsigned concurrency) {
    return concurrency < 16 ? 1024 : static_cast<size_t>(concurrency) * 64;
}

}  // namespace

RunResult Run(const ExamineSettings& settings, CandidateSource& source, Executor& executor,
              RecordSink& sink, RunStop* stop) {
    RunResult result;
    // Records reach the sink as soon as they can leave, before the run waits
    // for the next: a scan cut short keeps every record it finished.
    ReorderWindow window(WindowSize(executor.Concurrency()), [&sink] { sink.Flush(); });
    const bool names = (settings.selection & kNameBit) != 0;
    const CompleteFn complete = [&window, names](const Job& job, Outcome outcome) {
        // A file whose worker failed was never examined: its name still is.
        if (names && outcome.worker.kind != WorkerFailure::Kind::kNone) {
            outcome = WithNameFinding(job.modulePath, std::move(outcome));
        }
        window.Complete(job.sequence, std::move(outcome));
    };
    // A scan whose selected checks cannot all run is refused: without the
    // icon module every file's icon would be reported as unseen.
    if (!executor.Start(complete, result.start)) {
        result.refusal = RunResult::Refusal::kCannotStart;
        return result;
    }
    if ((settings.selection & DF_ICON) != 0 && result.start.icon == IconState::kUnavailable) {
        result.refusal = RunResult::Refusal::kIconUnavailable;
        return result;
    }
    if ((settings.selection & DF_EXTENSION) != 0 && !result.start.extensionUnusable.empty()) {
        result.refusal = RunResult::Refusal::kExtensionUnavailable;
        return result;
    }
    sink.Started(result.start);

    const EmitFn emit = [&](Record& record) {
        if (sink.Failed()) {
            return;
        }
        sink.Write(record);
        result.summary.Add(record.outcome);
        // A container's members follow it, each a record of its own that
        // counts as a file does.
        ForEachMemberRecord(record, [&](Record& member) {
            if (!sink.Failed()) {
                sink.Write(member);
                result.summary.Add(member.outcome);
                ++result.summary.members;
            }
        });
    };
    // The source is read on a thread of its own: while a read waits (a list
    // from a slow pipe), the records that are ready still leave.
    CandidateFeed feed(source);
    window.OnFrontReady([&feed] { feed.Wake(); });
    if (stop != nullptr) {
        stop->Attach([&] {
            executor.Interrupt();
            window.Interrupt();
            feed.Wake();
        });
    }
    const auto interrupted = [stop] { return stop != nullptr && stop->Requested() != 0; };
    // Files go to the executor a few at a time, and always before this thread
    // waits for the window or the source: the file it would wait for may be
    // among them.
    const size_t batchSize = executor.BatchSize();
    std::vector<Job> batch;
    Candidate candidate;
    while (!sink.Failed() && !interrupted()) {
        CandidateFeed::Got got = feed.Next(candidate, false);
        if (got == CandidateFeed::Got::kNothingYet) {
            executor.Submit(batch);
            window.EmitReady(emit);
            got = feed.Next(candidate, true);
        }
        if (got == CandidateFeed::Got::kEnd) {
            break;
        }
        if (got == CandidateFeed::Got::kWoken) {
            window.EmitReady(emit);
            continue;
        }
        if (window.Full()) {
            executor.Submit(batch);
        }
        const uint64_t sequence = window.Add(std::move(candidate.display), emit);
        if (!candidate.examine) {
            window.Complete(sequence, std::move(candidate.outcome));
        } else {
            Job job;
            job.sequence = sequence;
            job.native = std::move(candidate.native);
            job.modulePath = std::move(candidate.modulePath);
            job.followLink = candidate.followLink;
            batch.push_back(std::move(job));
            if (batch.size() >= batchSize) {
                executor.Submit(batch);
            }
        }
        window.EmitReady(emit);
    }
    if (!interrupted()) {
        executor.Submit(batch);
    }
    if (sink.Failed()) {
        executor.Abort();
    } else {
        if (!interrupted()) {
            window.EmitAll(emit);
        }
        if (interrupted()) {
            executor.Abort();
            window.EmitCompleted(emit);
        } else {
            executor.Finish();
        }
    }
    if (stop != nullptr) {
        stop->Detach();
        result.summary.interrupted = stop->Requested();
    }
    result.summary.workers = executor.Shortfall();
    if (!feed.Ended()) {
        // Still inside a read of the source: left to end with the process.
        feed.Abandon();
    } else {
        result.summary.linksSkipped = source.LinksSkipped();
        if (source.Failed(result.sourceError)) {
            result.sourceFailed = true;
            sink.SourceFailed(result.sourceError);
        }
    }
    if (!sink.Failed()) {
        sink.Finish(result.summary);
    }
    return result;
}

}  // namespace vorn::scan
