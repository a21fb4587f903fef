// Worker processes fed from one queue. Each worker has a channel thread here
// that hands it a few files at a time and takes their outcomes in order. A
// worker that dies, or spends longer than the time limit on one file (the
// watchdog reads the file it marks, see ExaminingMark), gives that file a
// "worker failed" outcome and is replaced; the other files it had are
// examined again by the new worker. Workers start as the queue needs them,
// up to the count.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/examiner_start.h"
#include "model/outcome.h"
#include "run/executor.h"
#include "run/worker_connection.h"

namespace vorn::scan {

class WorkerPool : public Executor {
  public:
    // `arguments` start each worker (after "--worker-pipes", see
    // run/worker_command.h); `timeout` is the longest one file may take
    // (zero: no limit).
    WorkerPool(unsigned count, std::vector<std::string> arguments,
               std::chrono::milliseconds timeout);
    // The same with workers that `launch` starts (a test's own).
    WorkerPool(unsigned count, WorkerLauncher launch, std::chrono::milliseconds timeout);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts the first worker and gives what its examiner said at start.
    // False when it could not start: `start.error` says why when the
    // examiner did, else `start.worker`. `complete` is called on the pool's
    // threads.
    bool Start(CompleteFn complete, ExaminerStart& start) override;
    unsigned Concurrency() const override { return m_count; }
    size_t BatchSize() const override;
    void Submit(std::vector<Job>& jobs) override;
    void Finish() override;
    // Ends every worker now; jobs not yet taken are dropped.
    void Abort() override;
    void Interrupt() override;
    WorkerShortfall Shortfall() const override;

    // How the pool starts its threads; a test's own can fail as the system
    // does when it is short of threads (std::thread throws).
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
    void SetThreadStarter(ThreadStarter start) { m_startThread = std::move(start); }

  private:
    // The record of a file no worker could examine.
    void Failed(const Job& job, WorkerFailure failure);
    // A job's outcome: to the run, or, for a container its worker asks to
    // read in parts, its parts to the queue first, and, for a part, to its
    // container's outcome, which goes to the run with its last part.
    void Deliver(const Job& job, Outcome outcome, const SpreadPart& ask = {});
    // Puts `jobs` into the queue (first when `first`) and starts channels
    // for them as the count allows.
    void Enqueue(std::vector<Job>& jobs, bool first);

    struct Channel {
        std::unique_ptr<WorkerConnection> worker;
        bool ended = false;     // its thread has done its work (under m_mutex)
        std::mutex mutex;       // guards the three below and `worker` against the watchdog
        uint32_t lastMark = 0;  // the file the watchdog last saw the worker examine
        std::chrono::steady_clock::time_point markSince{};
        bool timedOut = false;
        std::thread thread;
    };

    // Takes the channel's worker away from the watchdog, and whether the
    // watchdog ended it.
    static std::unique_ptr<WorkerConnection> TakeWorker(Channel& channel, bool& timedOut);
    // Starts the channel's worker; kNone, or why it did not start (with what
    // its examiner said in `start` when it answered).
    WorkerStartFailure StartWorker(Channel& channel, ExaminerStart& start);
    void Serve(Channel& channel);
    // The channel's work; true when it handed its files over (and is no
    // longer counted as serving).
    bool ServeJobs(Channel& channel);
    // A worker of a channel has ended.
    void WorkerGone();
    void ReplaceFailedWorker(Channel& channel, std::deque<Job>& sent, std::deque<Job>& pending,
                             bool misanswered);
    // The next job; waits for one when `wait`, else answers false at once.
    // False after a wait: the channel ends. A part of a container is taken
    // only by a channel with nothing else in flight (`wait`), so that the
    // parts go to as many workers as there are.
    bool TakeJob(Job& job, bool wait);
    // Gives the jobs back to the queue, first, when another channel goes
    // on, which is then to examine them: true, and this channel ends.
    bool HandOver(std::deque<Job>& jobs);
    void Watch();
    // Starts `thread`; false with the system's words when it cannot.
    bool StartThread(std::thread& thread, std::function<void()> body, std::string& error);
    // Counts a worker that started or did not (under m_mutex).
    void CountStart(const WorkerStartFailure& failure);
    // Joins and drops the channels whose threads have ended (under m_mutex),
    // so that a slot whose worker could not start is free again.
    void DropEndedChannels();
    bool Stopping();

    const unsigned m_count;
    const WorkerLauncher m_launch;
    const std::chrono::milliseconds m_timeout;
    CompleteFn m_complete;

    mutable std::mutex m_mutex;
    std::condition_variable m_jobsChanged;  // for the channel threads
    std::condition_variable m_watchWakes;   // for the watchdog
    std::deque<Job> m_jobs;
    // The containers being read in parts, by their key: the job and the
    // file's own outcome, the parts' outcomes, how many are still out. While
    // one is, no channel ends for want of files.
    struct Spread {
        Job job;
        Outcome outcome;
        std::vector<Outcome> parts;
        size_t left = 0;
    };
    std::map<uint64_t, Spread> m_spreads;
    uint64_t m_nextPart;
    bool m_closed = false;
    bool m_stopping = false;
    unsigned m_idle = 0;     // channel threads waiting for a job
    unsigned m_serving = 0;  // channel threads that have not ended
    // Channels starting a worker for files they took: until they know, no
    // other channel ends for want of files, so that they can hand them back.
    unsigned m_starting = 0;
    unsigned m_running = 0;  // workers that run
    WorkerShortfall m_shortfall;
    ThreadStarter m_startThread;
    std::vector<std::unique_ptr<Channel>> m_channels;
    std::thread m_watchdog;
};

}  // namespace vorn::scan
