#include "run/worker_pool.h"

#include <algorithm>
#include <system_error>

#include "run/protocol.h"
#include "run/spread_merge.h"
#include "run/worker_process.h"
#include "system/names.h"

namespace vorn::scan {

namespace {

// Files in flight per worker: enough that it never waits between two, few
// enough that a slow file holds up little behind it, and small enough in
// bytes that neither pipe fills while the other side writes.
constexpr size_t kInFlight = 32;
constexpr size_t kInFlightBytes = 32 * 1024;
// Files handed to the pool at once.
constexpr size_t kSubmitBatch = 16;
// The sequences of the parts of containers, which only the pool and its
// workers see: far from the run's own, and so are the marks they give
// (ExaminingMark::For), by which a failed worker's file is found.
constexpr uint64_t kFirstPart = 0x7FFFFFFFull * (1ull << 32) + (0x7FFFFFFFull - (1ull << 24));

}  // namespace

WorkerPool::WorkerPool(unsigned count, std::vector<std::string> arguments,
                       std::chrono::milliseconds timeout)
    : WorkerPool(
          count,
          [arguments =
               std::move(arguments)](std::string& error) -> std::unique_ptr<WorkerConnection> {
              return WorkerProcess::Start(arguments, error);
          },
          timeout) {}

WorkerPool::WorkerPool(unsigned count, WorkerLauncher launch, std::chrono::milliseconds timeout)
    : m_count(count == 0 ? 1 : count),
      m_launch(std::move(launch)),
      m_timeout(timeout),
      m_nextPart(kFirstPart),
      m_startThread([](std::function<void()> body) { return std::thread(std::move(body)); }) {
    m_shortfall.wanted = m_count;
}

bool WorkerPool::StartThread(std::thread& thread, std::function<void()> body, std::string& error) {
    // A process short of threads (ulimit -u, of memory for a stack) throws
    // here: the pool goes on with the threads it has.
    try {
        thread = m_startThread(std::move(body));
        return true;
    } catch (const std::system_error& e) {
        error = std::string("cannot start a thread: ") + e.code().message();
        return false;
    }
}

void WorkerPool::CountStart(const WorkerStartFailure& failure) {
    if (failure.kind == WorkerStartFailure::Kind::kNone) {
        m_shortfall.mostRunning = std::max(m_shortfall.mostRunning, ++m_running);
    } else {
        ++m_shortfall.failures;
        m_shortfall.last = failure;
    }
}

void WorkerPool::DropEndedChannels() {
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        if ((*it)->ended) {
            if ((*it)->thread.joinable()) {
                (*it)->thread.join();
            }
            it = m_channels.erase(it);
        } else {
            ++it;
        }
    }
}

bool WorkerPool::Stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

WorkerShortfall WorkerPool::Shortfall() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shortfall;
}

size_t WorkerPool::BatchSize() const {
    return kSubmitBatch;
}

void WorkerPool::Failed(const Job& job, WorkerFailure failure) {
    Deliver(job, Outcome::WorkerFailed(std::move(failure)));
}

void WorkerPool::Deliver(const Job& job, Outcome outcome, const SpreadPart& ask) {
    if (job.part.IsPart()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto spread = m_spreads.find(job.spreadOf);
        if (spread == m_spreads.end() || job.part.index >= spread->second.parts.size()) {
            return;
        }
        spread->second.parts[job.part.index] = std::move(outcome);
        if (--spread->second.left > 0) {
            return;
        }
        Spread done = std::move(spread->second);
        m_spreads.erase(spread);
        const bool none = m_spreads.empty();
        lock.unlock();
        if (none) {
            m_jobsChanged.notify_all();  // channels waiting for the end may end
        }
        MergeParts(done.outcome, done.parts);
        m_complete(done.job, std::move(done.outcome));
        return;
    }
    if (ask.count < 2) {
        m_complete(job, std::move(outcome));
        return;
    }
    std::vector<Job> parts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return;
        }
        const uint64_t key = m_nextPart;
        Spread& spread = m_spreads[key];
        spread.job = job;
        spread.outcome = std::move(outcome);
        spread.parts.resize(ask.count);
        spread.left = ask.count;
        for (uint32_t index = 0; index < ask.count; ++index) {
            Job part;
            part.sequence = m_nextPart++;
            part.native = job.native;
            part.modulePath = job.modulePath;
            part.followLink = job.followLink;
            part.part = ask;
            part.part.index = index;
            part.spreadOf = key;
            parts.push_back(std::move(part));
        }
    }
    Enqueue(parts, true);
}

WorkerPool::~WorkerPool() {
    Abort();
}

std::unique_ptr<WorkerConnection> WorkerPool::TakeWorker(Channel& channel, bool& timedOut) {
    std::lock_guard<std::mutex> lock(channel.mutex);
    timedOut = channel.timedOut;
    channel.timedOut = false;
    channel.lastMark = 0;
    return std::move(channel.worker);
}

void WorkerPool::WorkerGone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
}

WorkerStartFailure WorkerPool::StartWorker(Channel& channel, ExaminerStart& start) {
    WorkerStartFailure failure;
    std::unique_ptr<WorkerConnection> worker = m_launch(failure.text);
    if (!worker) {
        failure.kind = WorkerStartFailure::Kind::kSpawn;
        std::lock_guard<std::mutex> lock(m_mutex);
        CountStart(failure);
        return failure;
    }
    // The watchdog sees the worker from here on: one that hangs while it
    // starts is ended like one that hangs on a file.
    WorkerConnection& starting = *worker;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.worker = std::move(worker);
    }
    std::string body;
    std::optional<protocol::Hello> hello;
    if (starting.Receive(body)) {
        hello = protocol::DecodeHello(body);
    }
    if (hello && hello->start.ok) {
        start = hello->start;
        std::lock_guard<std::mutex> lock(m_mutex);
        CountStart(failure);
        return failure;
    }
    bool timedOut = false;
    worker = TakeWorker(channel, timedOut);
    if (hello) {
        start = hello->start;
        failure.kind = WorkerStartFailure::Kind::kRefused;
        failure.text = start.error;
    } else if (timedOut) {
        worker->Kill();
        worker->Wait();
        failure.kind = WorkerStartFailure::Kind::kTimedOut;
        failure.seconds = static_cast<uint32_t>(m_timeout.count() / 1000);
    } else {
        failure.kind = WorkerStartFailure::Kind::kEnded;
        failure.end = worker->Wait();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    CountStart(failure);
    return failure;
}

bool WorkerPool::Start(CompleteFn complete, ExaminerStart& start) {
    m_complete = std::move(complete);
    Channel* first = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channels.push_back(std::make_unique<Channel>());
        first = m_channels.back().get();
    }
    std::string error;
    if (m_timeout.count() > 0 && !StartThread(
                                     m_watchdog, [this] { Watch(); }, error)) {
        start.worker.kind = WorkerStartFailure::Kind::kSpawn;
        start.worker.text = error;
        return false;
    }
    const WorkerStartFailure failure = StartWorker(*first, start);
    if (failure.kind != WorkerStartFailure::Kind::kNone) {
        if (failure.kind != WorkerStartFailure::Kind::kRefused) {
            start.worker = failure;
        }
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_serving;
    }
    if (!StartThread(
            first->thread, [this, first] { Serve(*first); }, error)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_serving;
        }
        bool timedOut = false;
        std::unique_ptr<WorkerConnection> worker = TakeWorker(*first, timedOut);
        worker->Kill();
        worker->Wait();
        WorkerGone();
        start.ok = false;
        start.worker.kind = WorkerStartFailure::Kind::kSpawn;
        start.worker.text = error;
        return false;
    }
    return true;
}

void WorkerPool::Submit(std::vector<Job>& jobs) {
    Enqueue(jobs, false);
}

void WorkerPool::Enqueue(std::vector<Job>& jobs, bool first) {
    if (jobs.empty()) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (first) {
        for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
            m_jobs.push_front(std::move(*job));
        }
    } else {
        for (Job& job : jobs) {
            m_jobs.push_back(std::move(job));
        }
    }
    // Another worker when every one is busy, or when more files wait than
    // the waiting channels can hold (one woken may not have run yet), and the
    // count allows it. A channel whose worker could not start has handed its
    // files on and ended: its slot is free for the next try (dropped by the
    // run's thread only: Finish may be joining the channels meanwhile).
    // The parts of a container get a channel each where the count allows:
    // they are few, and each is long.
    if (!first) {
        DropEndedChannels();
    }
    const size_t wanted = first ? jobs.size() : 1;
    jobs.clear();
    for (size_t started = 0; started < wanted; ++started) {
        const bool busy = m_idle <= (first ? started : 0) ||
                          m_jobs.size() > static_cast<size_t>(m_idle) * kInFlight;
        if (!busy || m_serving >= m_count || m_stopping) {
            break;
        }
        auto channel = std::make_unique<Channel>();
        Channel& added = *channel;
        std::string error;
        if (StartThread(
                added.thread, [this, &added] { Serve(added); }, error)) {
            m_channels.push_back(std::move(channel));
            ++m_serving;
        } else {
            // The channels that run take the files.
            WorkerStartFailure failure;
            failure.kind = WorkerStartFailure::Kind::kSpawn;
            failure.text = error;
            CountStart(failure);
            break;
        }
    }
    // A channel with files in flight looks for more by itself; of those that
    // wait, one is woken, and takes as many files as it can hold (waking
    // them all costs more than the files: most would find nothing).
    const bool someoneWaits = m_idle > 0;
    lock.unlock();
    if (someoneWaits && first) {
        m_jobsChanged.notify_all();
    } else if (someoneWaits) {
        m_jobsChanged.notify_one();
    }
}

bool WorkerPool::TakeJob(Job& job, bool wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (wait) {
        ++m_idle;
        m_jobsChanged.wait(lock, [&] {
            return m_stopping || (m_closed && m_starting == 0 && m_spreads.empty()) ||
                   !m_jobs.empty();
        });
        --m_idle;
    }
    if (m_stopping || m_jobs.empty() || (!wait && m_jobs.front().part.IsPart())) {
        return false;
    }
    job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return true;
}

bool WorkerPool::HandOver(std::deque<Job>& jobs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_starting;
        if (m_serving < 2 || m_stopping) {
            return false;
        }
        // At once: a second channel that cannot start either must not hand
        // its files to this one.
        --m_serving;
        while (!jobs.empty()) {
            m_jobs.push_front(std::move(jobs.back()));
            jobs.pop_back();
        }
    }
    m_jobsChanged.notify_all();
    return true;
}

void WorkerPool::Serve(Channel& channel) {
    const bool handedOver = ServeJobs(channel);
    std::unique_ptr<WorkerConnection> worker;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        worker = std::move(channel.worker);
    }
    // Closing the pipes ends the worker; its destructor waits for it.
    if (worker) {
        worker.reset();
        WorkerGone();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!handedOver) {
        --m_serving;
    }
    channel.ended = true;
}

bool WorkerPool::ServeJobs(Channel& channel) {
    // Handed to the worker, in its order. It examines them one after the
    // other while more wait in the pipe, so it never waits for this thread
    // between two files.
    std::deque<Job> sent;
    // Taken from the queue but never examined: the next worker gets them first.
    std::deque<Job> pending;
    // Kept from one round to the next, so that they are not allocated again.
    std::string frames;
    std::string body;
    for (;;) {
        if (Stopping()) {
            return false;
        }
        frames.clear();
        while (sent.size() < kInFlight && frames.size() < kInFlightBytes) {
            Job job;
            if (!pending.empty()) {
                job = std::move(pending.front());
                pending.pop_front();
            } else if (!TakeJob(job, sent.empty() && frames.empty())) {
                break;
            }
            if (!channel.worker) {
                // (Only before the round's first file: nothing is in flight.)
                ExaminerStart start;
                WorkerFailure failure;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_starting;
                }
                failure.start = StartWorker(channel, start);
                if (failure.start.kind == WorkerStartFailure::Kind::kNone) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        --m_starting;
                    }
                    // A channel waiting for the end may end now.
                    m_jobsChanged.notify_all();
                } else {
                    // The workers that run take its files, if there are any.
                    pending.push_front(std::move(job));
                    if (HandOver(pending)) {
                        return true;
                    }
                    m_jobsChanged.notify_all();
                    if (Stopping()) {
                        return false;
                    }
                    job = std::move(pending.front());
                    pending.pop_front();
                    failure.kind = WorkerFailure::Kind::kCannotStart;
                    Failed(job, std::move(failure));
                    continue;
                }
            }
            protocol::Request request;
            request.sequence = job.sequence;
            request.nativePath = NativeBytesOf(job.native);
            request.modulePath = job.modulePath;
            request.followLink = job.followLink;
            request.part = job.part;
            frames += protocol::EncodeRequest(request);
            const bool part = job.part.IsPart();
            sent.push_back(std::move(job));
            if (part) {
                break;  // a part alone: the others go to other workers
            }
        }
        if (sent.empty()) {
            return false;
        }
        if (!frames.empty() && !channel.worker->Send(frames)) {
            ReplaceFailedWorker(channel, sent, pending, false);
            continue;
        }
        // Outcomes come in the order of the files: at least one, then all
        // that are here already.
        do {
            std::optional<protocol::OutcomeMessage> answer;
            if (channel.worker->Receive(body)) {
                answer = protocol::DecodeOutcome(body);
            }
            if (!answer || answer->sequence != sent.front().sequence) {
                ReplaceFailedWorker(channel, sent, pending, answer.has_value());
                break;
            }
            Deliver(sent.front(), std::move(answer->outcome), answer->spread);
            sent.pop_front();
        } while (!sent.empty() && channel.worker->HasFrameBuffered());
    }
}

void WorkerPool::ReplaceFailedWorker(Channel& channel, std::deque<Job>& sent,
                                     std::deque<Job>& pending, bool misanswered) {
    bool timedOut = false;
    std::unique_ptr<WorkerConnection> failed = TakeWorker(channel, timedOut);
    // The word stays readable after the worker is gone.
    const uint32_t mark = failed->Mark();
    failed->Kill();
    const WorkerEnd end = failed->Wait();
    failed.reset();
    WorkerGone();
    if (Stopping()) {
        // Ended by the pool itself (an interrupted or aborted run): no file
        // is to blame, and none is examined again.
        sent.clear();
        pending.clear();
        return;
    }

    // The file the worker was examining costs it; the others were either
    // done (their outcomes lost with the worker) or not begun, and the next
    // worker examines them again, in order.
    size_t blamed = sent.size();
    for (size_t i = 0; i < sent.size(); ++i) {
        if (ExaminingMark::For(sent[i].sequence) == mark) {
            blamed = i;
        }
    }
    WorkerFailure failure;
    failure.end = end;
    if (blamed == sent.size()) {
        // Gone between two files (ended from outside while it waited, say):
        // no file is blamed, unless it keeps happening to the same one.
        if (++sent.front().unblamedFailures >= 3) {
            blamed = 0;
            failure.kind = WorkerFailure::Kind::kKeptFailing;
        }
    } else if (timedOut) {
        failure.kind = WorkerFailure::Kind::kTimedOut;
        failure.seconds = static_cast<uint32_t>(m_timeout.count() / 1000);
    } else if (misanswered) {
        failure.kind = WorkerFailure::Kind::kMisanswered;
    } else {
        failure.kind = WorkerFailure::Kind::kEndedWhileExamining;
    }
    if (blamed < sent.size()) {
        Failed(sent[blamed], std::move(failure));
        sent.erase(sent.begin() + static_cast<std::ptrdiff_t>(blamed));
    }
    while (!sent.empty()) {
        pending.push_front(std::move(sent.back()));
        sent.pop_back();
    }
}

void WorkerPool::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        m_watchWakes.wait_for(lock, std::chrono::milliseconds(200));
        const auto now = std::chrono::steady_clock::now();
        for (const std::unique_ptr<Channel>& channel : m_channels) {
            std::lock_guard<std::mutex> channelLock(channel->mutex);
            const uint32_t mark = channel->worker ? channel->worker->Mark() : 0;
            if (mark == 0 || mark != channel->lastMark) {
                // Between files, or on a new one since the last look.
                channel->lastMark = mark;
                channel->markSince = now;
            } else if (!channel->timedOut && now - channel->markSince > m_timeout) {
                channel->timedOut = true;
                channel->worker->Kill();
            }
        }
    }
}

void WorkerPool::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_jobsChanged.notify_all();
    m_watchWakes.notify_all();
    // Until none is left: the parts of a container start channels of their
    // own meanwhile.
    for (;;) {
        std::vector<Channel*> channels;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const std::unique_ptr<Channel>& channel : m_channels) {
                if (channel->thread.joinable()) {
                    channels.push_back(channel.get());
                }
            }
        }
        if (channels.empty()) {
            break;
        }
        for (Channel* channel : channels) {
            channel->thread.join();
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_jobsChanged.notify_all();
    m_watchWakes.notify_all();
    if (m_watchdog.joinable()) {
        m_watchdog.join();
    }
}

void WorkerPool::Interrupt() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        for (const std::unique_ptr<Channel>& channel : m_channels) {
            std::lock_guard<std::mutex> channelLock(channel->mutex);
            if (channel->worker) {
                channel->worker->Kill();
            }
        }
    }
    m_jobsChanged.notify_all();
    m_watchWakes.notify_all();
}

void WorkerPool::Abort() {
    Interrupt();
    Finish();
}

}  // namespace vorn::scan
