#include "worker_pool.h"

#include "names.h"
#include "protocol.h"

namespace vorn::scan {

WorkerPool::WorkerPool(unsigned count, std::vector<std::string> arguments,
                       std::chrono::milliseconds timeout, CompleteFn complete)
    : m_count(count == 0 ? 1 : count),
      m_arguments(std::move(arguments)),
      m_timeout(timeout),
      m_complete(std::move(complete)) {}

WorkerPool::~WorkerPool() {
    Abort();
}

bool WorkerPool::StartWorker(Channel& channel, ExaminerStart& start) {
    std::string error;
    std::unique_ptr<WorkerProcess> worker = WorkerProcess::Start(m_arguments, error);
    if (!worker) {
        start.error = error;
        return false;
    }
    std::string body;
    std::optional<protocol::Hello> hello;
    if (worker->Pipes().Receive(body)) {
        hello = protocol::DecodeHello(body);
    }
    if (!hello) {
        start.error = "a worker ended before it started (" + worker->Wait() + ")";
        return false;
    }
    start = hello->start;
    if (!start.ok) {
        return false;
    }
    std::lock_guard<std::mutex> lock(channel.mutex);
    channel.worker = std::move(worker);
    return true;
}

bool WorkerPool::StartFirst(ExaminerStart& start) {
    auto channel = std::make_unique<Channel>();
    if (!StartWorker(*channel, start)) {
        return false;
    }
    Channel& first = *channel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channels.push_back(std::move(channel));
    }
    first.thread = std::thread([this, &first] { Serve(first); });
    if (m_timeout.count() > 0) {
        m_watchdog = std::thread([this] { Watch(); });
    }
    return true;
}

void WorkerPool::Submit(Job job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // Another worker when every one is busy and the count allows it.
    if (m_idle == 0 && m_channels.size() < m_count && !m_stopping) {
        auto channel = std::make_unique<Channel>();
        Channel& added = *channel;
        m_channels.push_back(std::move(channel));
        added.thread = std::thread([this, &added] { Serve(added); });
    }
    lock.unlock();
    m_jobsChanged.notify_one();
}

bool WorkerPool::TakeJob(Job& job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_idle;
    m_jobsChanged.wait(lock, [&] { return m_stopping || m_closed || !m_jobs.empty(); });
    --m_idle;
    if (m_stopping || m_jobs.empty()) {
        return false;
    }
    job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return true;
}

void WorkerPool::Serve(Channel& channel) {
    Job job;
    while (TakeJob(job)) {
        m_complete(job.sequence, ExamineOn(channel, job));
    }
    std::unique_ptr<WorkerProcess> worker;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        worker = std::move(channel.worker);
    }
    // Closing the pipes ends the worker; its destructor waits for it.
    worker.reset();
}

Outcome WorkerPool::ExamineOn(Channel& channel, const Job& job) {
    protocol::Request request;
    request.sequence = job.sequence;
    request.nativePath = NativeBytesOf(job.native);
    request.modulePath = job.modulePath;
    const std::string frame = protocol::EncodeRequest(request);

    // A worker that is gone before it takes the file is replaced, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!channel.worker) {
            ExaminerStart start;
            if (!StartWorker(channel, start)) {
                return Outcome::NotExamined(Reason::kWorkerFailed,
                                            "cannot start a worker: " + start.error);
            }
        }
        {
            std::lock_guard<std::mutex> lock(channel.mutex);
            channel.busy = true;
            channel.timedOut = false;
            channel.busySince = std::chrono::steady_clock::now();
        }
        WorkerProcess& worker = *channel.worker;
        const bool sent = worker.Pipes().Send(frame);
        std::string body;
        std::optional<protocol::OutcomeMessage> answer;
        if (sent && worker.Pipes().Receive(body)) {
            answer = protocol::DecodeOutcome(body);
        }
        bool timedOut = false;
        {
            std::lock_guard<std::mutex> lock(channel.mutex);
            channel.busy = false;
            timedOut = channel.timedOut;
        }
        if (answer && answer->sequence == job.sequence && !timedOut) {
            return std::move(answer->outcome);
        }
        std::unique_ptr<WorkerProcess> failed;
        {
            std::lock_guard<std::mutex> lock(channel.mutex);
            failed = std::move(channel.worker);
        }
        failed->Kill();
        const std::string howEnded = failed->Wait();
        if (!sent && attempt == 0) {
            continue;
        }
        if (timedOut) {
            return Outcome::NotExamined(
                Reason::kWorkerFailed,
                "no answer within " + std::to_string(m_timeout.count() / 1000) + " s; ended");
        }
        return Outcome::NotExamined(Reason::kWorkerFailed,
                                    answer
                                        ? "the worker answered for another file (" + howEnded + ")"
                                        : "the worker ended while examining it: " + howEnded);
    }
    return Outcome::NotExamined(Reason::kWorkerFailed, "the worker could not be given the file");
}

void WorkerPool::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping && !(m_closed && m_jobs.empty() && m_idle == m_channels.size())) {
        m_watchWakes.wait_for(lock, std::chrono::milliseconds(200));
        const auto now = std::chrono::steady_clock::now();
        for (const std::unique_ptr<Channel>& channel : m_channels) {
            std::lock_guard<std::mutex> channelLock(channel->mutex);
            if (channel->busy && !channel->timedOut && channel->worker &&
                now - channel->busySince > m_timeout) {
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
    std::vector<Channel*> channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<Channel>& channel : m_channels) {
            channels.push_back(channel.get());
        }
    }
    for (Channel* channel : channels) {
        if (channel->thread.joinable()) {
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

void WorkerPool::Abort() {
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
    Finish();
}

}  // namespace vorn::scan
