// What examines the candidates of a run: the scanner's own process, one file
// at a time (InProcessExecutor), or a pool of worker processes (WorkerPool).
// A test gives the run a fake one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/examiner_start.h"
#include "model/native_path.h"
#include "model/outcome.h"
#include "model/spread.h"

namespace vorn::scan {

struct Job {
    uint64_t sequence = 0;
    NativePath native;
    std::u16string modulePath;
    bool followLink = true;         // see Candidate
    unsigned unblamedFailures = 0;  // workers lost, between files, while it waited
    // A part of a container read in parts (see model/spread.h), and the
    // container it is of (an executor's own key).
    SpreadPart part{};
    uint64_t spreadOf = 0;
};

// Receives each job's outcome, once, on any of the executor's threads.
using CompleteFn = std::function<void(const Job& job, Outcome outcome)>;

class Executor {
  public:
    virtual ~Executor() = default;

    // Starts the examiner (the module, or the first worker) and gives what it
    // said; from here on every job submitted reaches `complete`. False when it
    // could not start.
    [[nodiscard]] virtual bool Start(CompleteFn complete, ExaminerStart& start) = 0;
    // How many files it examines at once.
    virtual unsigned Concurrency() const = 0;
    // How many jobs are best handed over together.
    virtual size_t BatchSize() const = 0;
    // Hands over the jobs (and empties `jobs`).
    virtual void Submit(std::vector<Job>& jobs) = 0;
    // No more jobs: returns once every job submitted has its outcome.
    virtual void Finish() = 0;
    // Stops now; jobs not yet examined get no outcome.
    virtual void Abort() = 0;
    // From any thread, at once: ends the examination (every worker) without
    // waiting for it; no outcome arrives after it returns, and the run then
    // calls Abort. An examination in the run's own thread cannot be cut
    // short: it ends with its file.
    virtual void Interrupt() {}
    // The workers that could not start meanwhile; after Finish or Abort.
    virtual WorkerShortfall Shortfall() const { return {}; }
};

}  // namespace vorn::scan
