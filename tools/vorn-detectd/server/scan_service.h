// The scan behind every connection: one fixed pool of worker processes
// (this program started again), shared by all connections through a
// SharedPool, each request a Run of its own through a lane of it. A request
// names a path, which is walked as the scanner walks it, or is a stream or
// a passed descriptor, whose bytes are copied to a private file and examined
// by its path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "config/config.h"
#include "model/container.h"
#include "model/outcome.h"
#include "protocol/command.h"
#include "protocol/reply.h"
#include "run/shared_pool.h"
#include "source/candidate_source.h"
#include "verdict/verdict.h"

namespace vorn::detectd {

// Hands a reply to the client; false once it cannot.
using SendFn = std::function<bool(std::string_view)>;

class ScanService {
  public:
    ScanService() = default;
    ~ScanService();
    ScanService(const ScanService&) = delete;
    ScanService& operator=(const ScanService&) = delete;

    // Starts the workers and makes the private folder for streams; false
    // with `error` when the scan could not run (the module, its first
    // worker, an icon check that cannot answer).
    bool Start(const Config& config, std::string& error);
    // Waits for the jobs in flight, ends the workers, removes the folder.
    void Stop();
    // RELOAD: a new pool of workers, whose detectors read the install's
    // lists (extlist.dat, the icon module's list) afresh, takes the next
    // requests; those under way finish on the old one, which ends after
    // them. False with `error`, the old pool kept, when the new one cannot
    // start.
    bool Reload(std::string& error);

    // SCAN, CONTSCAN, MULTISCAN, ALLMATCHSCAN of an absolute path: a reply
    // for each file found or not examined, then "PATH: OK" when there was
    // neither. False when a reply could not be sent.
    bool ScanPath(protocol::Verb verb, const std::string& path, const protocol::ReplyTo& to,
                  const SendFn& send);
    // A private file (mode 0600 in the private folder) for a stream's bytes.
    bool NewPrivateFile(int& fd, std::string& path, std::string& error) const;
    // Examines the private file `path` and removes it; its replies are named
    // `shownAs` ("stream").
    bool ScanPrivateFile(const std::string& path, std::string_view shownAs,
                         const protocol::ReplyTo& to, const SendFn& send);

    // The reply of something not examined for `reason` (with AlertExceedsMax
    // a limit's Heuristics name), shown as `shownAs`.
    bool ReplyNotExamined(scan::Reason reason, std::string_view shownAs,
                          const protocol::ReplyTo& to, const SendFn& send) const;

    // "vorn-detectd 1.1.0/MODULE-TIME/DATE": product and version, the time
    // of the module's file as a number and as a date, where clamd gives its
    // signatures' version and date.
    std::string Version() const { return m_version; }
    size_t JobsInFlight() const;
    unsigned Workers() const { return m_workers; }

  private:
    // `held`: when the file itself could not be held for another's writer
    // (reason sharing), nothing is sent and `*held` is set.
    bool Scan(scan::CandidateSource& source, protocol::Verb verb, std::string_view shownAs,
              const std::string& path, const protocol::ReplyTo& to, const SendFn& send,
              bool* held = nullptr);

    std::shared_ptr<scan::SharedPool> StartPool(std::string& error) const;
    std::shared_ptr<scan::SharedPool> Pool() const;

    mutable std::mutex m_poolMutex;
    std::shared_ptr<scan::SharedPool> m_pool;  // each request keeps its own while it runs
    int32_t m_selection = -1;
    Alerts m_alerts;
    scan::ContainerMode m_containers = scan::ContainerMode::kOpen;
    scan::ContainerLimits m_containerLimits;
    unsigned m_workers = 0;
    std::string m_module;  // as shown
    std::chrono::milliseconds m_workerTimeout{0};
    std::string m_privateDir;
    std::string m_version;
};

// The selection's bits from "all" or "ext,ep,...".
int32_t SelectionBits(const std::string& selection);

}  // namespace vorn::detectd
