/*
 * Accepts client connections and hands them to a fixed set of threads, beside a small log that can
 * be reopened while in use. Listen fills m_listeners and has to come before Serve, whose loop
 * polls them and puts accepted sockets in m_queue; the threads in ServeQueue take them out and
 * answer them. m_mutex guards the queue, the thread counts and the stop flag, while the log has a
 * mutex of its own. The stop descriptor is polled here but not read, so it stays readable for the
 * connections, which are given the same one.
 */
#include "server/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vorn::detectd {

Log::~Log() {
    if (m_file != nullptr && m_file != stderr) {
        std::fclose(m_file);
    }
}

bool Log::Open(std::string& error) {
    if (m_path.empty()) {
        m_file = stderr;
        return true;
    }
    // Append mode keeps earlier lines, and "e" sets close-on-exec, so a program started from this
    // process does not inherit the log.
    m_file = std::fopen(m_path.c_str(), "ae");
    if (m_file == nullptr) {
        error = "LogFile " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void Log::Reopen() {
    if (m_path.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new file is opened before the old one is closed, so a failed open leaves m_file usable.
    std::FILE* reopened = std::fopen(m_path.c_str(), "ae");
    if (reopened == nullptr) {
        return;  // the old file goes on
    }
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    m_file = reopened;
}

void Log::Line(const std::string& text) {
    char when[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    std::strftime(when, sizeof(when), "%a %b %e %H:%M:%S %Y", &parts);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fprintf(m_file, "%s -> %s\n", when, text.c_str());
        // Flushed for each line, so that what was logged survives an abrupt end of the process.
        std::fflush(m_file);
    }
}

Server::Server(const Config& config, ScanService& scans, Log& log, int stopFd, int stopWrite,
               int hupFd)
    : m_config(config),
      m_scans(scans),
      m_log(log),
      m_stopFd(stopFd),
      m_stopWrite(stopWrite),
      m_hupFd(hupFd) {
    // Runs on the thread of the connection that asked. It only wakes the poll in Serve, which does
    // the stopping, since a serving thread could not wait for its own end.
    m_control.shutdown = [this] {
        const char byte = 's';
        (void)!::write(m_stopWrite, &byte, 1);
    };
    m_control.stats = [this] { return Stats(); };
}

Server::~Server() {
    CloseListeners();
}

bool Server::Listen(std::string& error) {
    // Socket activation: the manager's sockets, and none of the service's own.
    m_listeners = PassedListeners();
    if (!m_listeners.empty()) {
        return true;
    }
    if (!m_config.localSocket.empty()) {
        const int fd = ListenLocal(m_config, error);
        if (fd < 0) {
            return false;
        }
        m_listeners.push_back({fd, true, false});
    }
    if (m_config.tcpPort != 0) {
        const int fd = ListenTcp(m_config, error);
        if (fd < 0) {
            // The local socket may be bound by now; this closes it and removes its path, so a
            // failed Listen leaves nothing behind.
            CloseListeners();
            return false;
        }
        m_listeners.push_back({fd, false, false});
    }
    return true;
}

void Server::CloseListeners() {
    for (Listener& listener : m_listeners) {
        ::close(listener.fd);
        // A passed socket's path belongs to the manager that made it, so only the service's own is
        // unlinked.
        if (listener.local && !listener.passed) {
            ::unlink(m_config.localSocket.c_str());
        }
    }
    // Emptying the list makes a second call harmless: the destructor runs this again after Serve
    // has.
    m_listeners.clear();
}

// Called from a connection, so m_mutex must not be held while serving. Live threads include the
// idle ones: with 10 threads and 3 connections being served, it shows live 10, idle 7.
std::string Server::Stats() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // clamd's shape, which its monitors read: one pool, its threads, its
    // queue; then the worker processes behind them.
    std::string text = "POOLS: 1\n\nSTATE: VALID PRIMARY\n";
    text += "THREADS: live " + std::to_string(m_live) + "  idle " + std::to_string(m_idle) +
            " max " + std::to_string(m_config.maxThreads) + " idle-timeout " +
            std::to_string(m_config.idleTimeout.count()) + "\n";
    text += "QUEUE: " + std::to_string(m_queue.size()) + " items\n";
    text += "WORKERS: " + std::to_string(m_scans.Workers()) + " processes, " +
            std::to_string(m_scans.JobsInFlight()) + " files in flight\n";
    text +=
        "MEMSTATS: heap N/A mmap N/A used N/A free N/A releasable N/A pools 1 pools_used "
        "N/A pools_total N/A\n";
    return text;
}

void Server::ServeQueue() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        // The stop is checked before the queue, and m_live drops under the lock, so that Serve
        // cannot miss the last thread's end.
        if (m_stopping) {
            --m_live;
            m_changed.notify_all();
            return;
        }
        const Listener accepted = m_queue.front();
        m_queue.pop_front();
        m_changed.notify_one();  // room in the queue, for the accepting loop
        // Released while serving: other threads need the lock to take connections, the accepting
        // loop to add them, and Stats locks it from within this very call.
        lock.unlock();
        ServeConnection(accepted.fd, accepted.local, m_stopFd, m_config, m_scans, m_control);
        lock.lock();
    }
}

void Server::AcceptWaiting(const Listener& listener) {
    // The listeners do not block: every connection that waits is taken
    // after one poll, up to the room in the queue.
    for (;;) {
        // On Linux the client's socket does not inherit O_NONBLOCK from the listener, so it blocks
        // unless a call asks otherwise, as SocketIo's do with MSG_DONTWAIT.
        const int client = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS) {
                // Out of descriptors: the clients wait in the backlog
                // until connections end, instead of this loop spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // Other errors, among them EAGAIN once the backlog is empty, just end this round; poll
            // reports the listener again if clients still wait.
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({client, listener.local, false});
        m_queued.notify_one();
        if (m_queue.size() >= m_config.maxQueue) {
            return;
        }
    }
}

bool Server::Serve(std::chrono::seconds bound) {
    // AcceptWaiting accepts until it fails, so on a blocking listener it would hang once the
    // backlog was empty, and the stop would go unseen.
    for (const Listener& listener : m_listeners) {
        ::fcntl(listener.fd, F_SETFL, ::fcntl(listener.fd, F_GETFL) | O_NONBLOCK);
    }
    // Set in full before the first thread starts, so a thread not yet scheduled is already
    // counted, and no lock is needed.
    m_live = m_config.maxThreads;
    for (unsigned i = 0; i < m_config.maxThreads; ++i) {
        m_threads.emplace_back([this] { ServeQueue(); });
    }
    m_log.Line("listening");
    for (;;) {
        {
            // Back-pressure: no accept while the queue is full.
            std::unique_lock<std::mutex> lock(m_mutex);
            // A stop does not signal m_changed, so the wait ends after 100 ms at the latest and
            // the stop descriptor is looked at below. The lock's scope closes before the unbounded
            // poll, which would otherwise shut the threads out of the queue.
            m_changed.wait_for(lock, std::chrono::milliseconds(100),
                               [this] { return m_queue.size() < m_config.maxQueue; });
            if (m_queue.size() >= m_config.maxQueue) {
                pollfd stop{m_stopFd, POLLIN, 0};
                lock.unlock();
                if (::poll(&stop, 1, 0) > 0) {
                    break;
                }
                continue;
            }
        }
        // Rebuilt each round in a fixed order: stop, hangup, then the listeners. The loop below
        // relies on it: with two listeners, fds[3] is m_listeners[1].
        std::vector<pollfd> fds;
        fds.push_back({m_stopFd, POLLIN, 0});
        fds.push_back({m_hupFd, POLLIN, 0});
        for (const Listener& listener : m_listeners) {
            fds.push_back({listener.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_log.Line(std::string("poll failed: ") + std::strerror(errno));
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents != 0) {
            // Without this read the descriptor would stay readable and poll would return at once
            // every time. Several bytes waiting together lead to one reopening.
            char drained[64];
            (void)!::read(m_hupFd, drained, sizeof(drained));
            m_log.Reopen();
            m_log.Line("log reopened");
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                AcceptWaiting(m_listeners[i - 2]);
            }
        }
    }

    m_log.Line("stopping");
    CloseListeners();
    {
        // The queue is emptied and the flag set under one lock, so a thread that wakes finds
        // either a connection it may serve or the stop, not a closed descriptor.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Connections accepted and not yet begun are closed unserved.
        for (const Listener& waiting : m_queue) {
            ::close(waiting.fd);
        }
        m_queue.clear();
        m_stopping = true;
    }
    m_queued.notify_all();
    m_changed.notify_all();
    // Those being served finish their request: a connection waiting for a
    // command has seen the stop already.
    std::unique_lock<std::mutex> lock(m_mutex);
    // On false the threads are still joinable, and destroying m_threads then would call
    // std::terminate, so this Server must not be destroyed afterwards.
    if (!m_changed.wait_for(lock, bound, [this] { return m_live == 0; })) {
        // Some client holds its thread past the bound: the caller ends the
        // process without waiting for them.
        return false;
    }
    lock.unlock();
    // Each thread lowered m_live as its last step under the lock, so these joins wait only for it
    // to return.
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
    return true;
}

}  // namespace vorn::detectd
