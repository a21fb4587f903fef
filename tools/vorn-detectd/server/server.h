// The service around the connections: its listeners, a bounded queue of
// accepted connections (when it is full the service stops accepting, and a
// burst waits in the listen backlog), MaxThreads threads that serve them,
// and its stop: the requests in flight finish within a bound, and the
// socket goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "server/connection.h"
#include "server/listeners.h"
#include "server/scan_service.h"

namespace vorn::detectd {

// The log: LogFile, or standard error; reopened on SIGHUP.
class Log {
  public:
    explicit Log(std::string path) : m_path(std::move(path)) {}
    ~Log();
    bool Open(std::string& error);
    void Reopen();
    void Line(const std::string& text);

  private:
    std::string m_path;
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

class Server {
  public:
    // `stopFd` becomes readable when the service is to stop, `hupFd` on
    // SIGHUP; `stopWrite` is written to stop it (SHUTDOWN).
    Server(const Config& config, ScanService& scans, Log& log, int stopFd, int stopWrite,
           int hupFd);
    ~Server();

    bool Listen(std::string& error);
    // Serves until the stop; then closes the listeners, removes the socket
    // and waits (at most `bound`) for the connections being served. False
    // when some were still busy at the bound.
    bool Serve(std::chrono::seconds bound);

  private:
    void ServeQueue();
    // Accepts the connections waiting on `listener` into the queue.
    void AcceptWaiting(const Listener& listener);
    std::string Stats();
    void CloseListeners();

    const Config& m_config;
    ScanService& m_scans;
    Log& m_log;
    const int m_stopFd;
    const int m_stopWrite;
    const int m_hupFd;
    std::vector<Listener> m_listeners;
    ServiceControl m_control;

    std::mutex m_mutex;
    // The threads wait for a connection on `m_queued`, woken one for each
    // (waking them all for each would make every idle thread contend for the
    // lock, most to find nothing); the accepting loop and the stop wait for
    // room and for the threads' end on `m_changed`.
    std::condition_variable m_queued;
    std::condition_variable m_changed;
    std::deque<Listener> m_queue;  // accepted connections
    bool m_stopping = false;
    unsigned m_live = 0;  // threads not ended
    unsigned m_idle = 0;
    std::vector<std::thread> m_threads;
};

}  // namespace vorn::detectd
