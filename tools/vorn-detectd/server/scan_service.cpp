#include "server/scan_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "model/checks_table.h"
#include "run/run.h"
#include "run/scratch_workers.h"
#include "run/worker_command.h"
#include "run/worker_pool.h"
#include "source/path_source.h"
#include "system/host_system.h"
#include "system/names.h"
#include "verdict/verdict.h"
#include "vorn/detect_faker.h"

namespace vorn::detectd {

namespace fs = std::filesystem;
using protocol::ReplyTo;
using protocol::Verb;

namespace {

// The folders of streams' private files below the private folder.
constexpr unsigned kStreamFolders = 16;
// Tries of a private file held open for writing elsewhere, 1 ms apart and
// then twice as far each time (31 ms in all).
constexpr int kSharingRetries = 5;

// Candidates of one private file, examined under its own path.
class PrivateFileSource : public scan::CandidateSource {
  public:
    explicit PrivateFileSource(std::string path) : m_path(std::move(path)) {}

    bool Next(scan::Candidate& out) override {
        if (m_given) {
            return false;
        }
        m_given = true;
        out = scan::Candidate();
        out.native = m_path;
        out.display = m_path;
        std::string why;
        const scan::Reason reason = scan::ModulePathOf(out.native, out.modulePath, why);
        out.examine = reason == scan::Reason::kNone;
        if (!out.examine) {
            out.outcome = scan::Outcome::NotExamined(reason, why);
        }
        return true;
    }
    bool NeverWaits() const override { return true; }

  private:
    std::string m_path;
    bool m_given = false;
};

// The records of one request as replies. SCAN and ALLMATCHSCAN stop at the
// first file found, as clamd's do; the others go on.
class ReplySink : public scan::RecordSink {
  public:
    ReplySink(Verb verb, std::string_view shownAs, const ReplyTo& to, const SendFn& send,
              const Alerts& alerts, bool* held = nullptr)
        : m_verb(verb),
          m_shownAs(shownAs),
          m_to(to),
          m_send(send),
          m_alerts(alerts),
          m_held(held) {}

    // A file on disk, a stream and every member of a container in it get
    // one reply, as clamd gives an archive one: what a member is found to be
    // is what its container is found to be, and a member not examined makes
    // it an error unless something was found.
    void Write(scan::Record& record) override {
        if (m_held != nullptr && record.member.empty() &&
            record.outcome.reason == scan::Reason::kSharing && !record.outcome.HasVerdict()) {
            *m_held = true;
            m_stopped = true;
            return;
        }
        Verdict verdict = VerdictOf(record.outcome, m_alerts, {record.limit, record.memberOf});
        if (record.member.empty()) {
            Reply();
            if (m_stopped) {
                return;
            }
            m_path = m_shownAs.empty() ? record.display : std::string(m_shownAs);
            m_pending = std::move(verdict);
            m_holding = true;
            return;
        }
        if (!m_holding) {
            return;
        }
        if (verdict.kind == Verdict::Kind::kFound) {
            if (m_pending.kind != Verdict::Kind::kFound) {
                m_pending = Verdict{Verdict::Kind::kFound, {}, {}};
            }
            for (std::string& name : verdict.names) {
                if (std::find(m_pending.names.begin(), m_pending.names.end(), name) ==
                    m_pending.names.end()) {
                    m_pending.names.push_back(std::move(name));
                }
            }
        } else if (verdict.kind == Verdict::Kind::kError &&
                   m_pending.kind == Verdict::Kind::kClean) {
            m_pending = std::move(verdict);
        }
    }
    void Finish(const scan::Summary&) override { Reply(); }

    // The reply of the file held, if any.
    void Reply() {
        if (!m_holding) {
            return;
        }
        m_holding = false;
        const std::string_view path = m_path;
        switch (m_pending.kind) {
            case Verdict::Kind::kClean:
                return;
            case Verdict::Kind::kError:
                ++errors;
                Send(protocol::Error(m_to, path, m_pending.reason));
                return;
            case Verdict::Kind::kFound:
                ++found;
                if (m_verb == Verb::kAllMatchScan) {
                    for (const std::string& name : m_pending.names) {
                        Send(protocol::Found(m_to, path, name));
                    }
                } else {
                    Send(protocol::Found(m_to, path, m_pending.names.front()));
                }
                m_stopped = m_verb == Verb::kScan || m_verb == Verb::kAllMatchScan;
                return;
        }
    }
    bool Failed() const override { return !sent || m_stopped; }

    bool Send(const std::string& reply) {
        sent = sent && m_send(reply);
        return sent;
    }

    uint64_t found = 0;
    uint64_t errors = 0;
    bool sent = true;

  private:
    const Verb m_verb;
    const std::string_view m_shownAs;
    const ReplyTo m_to;
    const SendFn& m_send;
    const Alerts m_alerts;
    bool* const m_held;
    bool m_stopped = false;
    bool m_holding = false;  // a file's reply waits for its members
    std::string m_path;
    Verdict m_pending;
};

std::string DateOf(std::time_t when) {
    char text[64] = {};
    std::tm parts{};
    ::localtime_r(&when, &parts);
    std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &parts);
    return text;
}

}  // namespace

int32_t SelectionBits(const std::string& selection) {
    if (selection == "all") {
        return DF_ALL;
    }
    int32_t bits = 0;
    for (const scan::CheckInfo& check : scan::kChecks) {
        size_t start = 0;
        while (start <= selection.size()) {
            const size_t comma = std::min(selection.find(',', start), selection.size());
            if (selection.compare(start, comma - start, check.name) == 0) {
                bits |= check.bit;
            }
            start = comma + 1;
        }
    }
    return bits;
}

ScanService::~ScanService() {
    Stop();
}

bool ScanService::Start(const Config& config, std::string& error) {
    m_selection = SelectionBits(config.selection);
    m_alerts = {config.alertExceedsMax, config.alertEncrypted, config.alertNotExamined};
    m_containers = config.scanArchive ? scan::ContainerMode::kOpen : scan::ContainerMode::kOff;
    m_containerLimits = config.containerLimits;
    // A container ends at its own time limit before its worker's runs out,
    // as in the scanner.
    const auto workerSeconds = static_cast<uint32_t>(config.workerTimeout.count());
    if (workerSeconds > 0) {
        m_containerLimits.seconds =
            std::min(m_containerLimits.seconds, workerSeconds > 1 ? workerSeconds * 4 / 5 : 1);
    }
    const fs::path module = config.module.empty() ? scan::ProgramDir() / scan::DefaultModuleName()
                                                  : fs::path(config.module);
    m_workers = config.workers;
    if (m_workers == 0) {
        m_workers = std::thread::hardware_concurrency();
        m_workers = m_workers == 0 ? 1 : m_workers;
    }
    struct stat moduleStat {};
    if (::stat(module.c_str(), &moduleStat) != 0) {
        error = "cannot load the module " + module.string() + ": " + std::strerror(errno);
        return false;
    }
    m_version = "vorn-detectd " VORN_VERSION "/" + std::to_string(moduleStat.st_mtime) + "/" +
                DateOf(moduleStat.st_mtime);

    std::string folder = config.temporaryDirectory + "/vorn-detectd-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "cannot make a private folder in " + config.temporaryDirectory + ": " +
                std::strerror(errno);
        return false;
    }
    m_privateDir = folder;
    for (int i = -1; i < static_cast<int>(kStreamFolders); ++i) {
        const std::string streams =
            m_privateDir + "/streams" + (i < 0 ? "" : "/" + std::to_string(i));
        if (::mkdir(streams.c_str(), 0700) != 0) {
            error = "cannot make a private folder " + streams + ": " + std::strerror(errno);
            return false;
        }
    }

    m_module = scan::DisplayOf(module.native());
    m_workerTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(config.workerTimeout);
    m_pool = StartPool(error);
    return m_pool != nullptr;
}

std::shared_ptr<scan::SharedPool> ScanService::StartPool(std::string& error) const {
    // Containers are opened (unless ScanArchive says no), within the
    // configured limits: their members are laid out in a folder of each
    // worker's below the private folder.
    scan::ExamineSettings examine{m_selection, false, false};
    examine.containers = m_containers;
    examine.limits = m_containerLimits;
    const std::string members = m_privateDir + "/members";
    if (::mkdir(members.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make a private folder " + members + ": " + std::strerror(errno);
        return nullptr;
    }
    auto workers = std::make_unique<scan::WorkerPool>(
        m_workers, scan::ScratchWorkerLauncher(scan::WorkerArguments({m_module, examine}), members),
        m_workerTimeout);
    auto pool = std::make_shared<scan::SharedPool>(std::move(workers));
    scan::ExaminerStart start;
    if (!pool->Start(start)) {
        error = start.error.empty() ? "the first worker could not start" : start.error;
        return nullptr;
    }
    if ((m_selection & DF_ICON) != 0 && start.icon == scan::IconState::kUnavailable) {
        error = "the icon check cannot run: " + start.iconMessage +
                "; leave it out with VornSelect ext,ep,bind,name";
        return nullptr;
    }
    return pool;
}

std::shared_ptr<scan::SharedPool> ScanService::Pool() const {
    std::lock_guard<std::mutex> lock(m_poolMutex);
    return m_pool;
}

size_t ScanService::JobsInFlight() const {
    const std::shared_ptr<scan::SharedPool> pool = Pool();
    return pool ? pool->InFlight() : 0;
}

bool ScanService::Reload(std::string& error) {
    std::shared_ptr<scan::SharedPool> fresh = StartPool(error);
    if (!fresh) {
        return false;
    }
    std::shared_ptr<scan::SharedPool> old;
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        old = std::move(m_pool);
        m_pool = std::move(fresh);
    }
    // The old pool ends with the last request that holds it (here, when
    // none does).
    return true;
}

void ScanService::Stop() {
    std::shared_ptr<scan::SharedPool> pool;
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        pool = std::move(m_pool);
    }
    if (pool) {
        pool->Stop();
    }
    if (!m_privateDir.empty()) {
        std::error_code ignored;
        fs::remove_all(m_privateDir, ignored);
        m_privateDir.clear();
    }
}

bool ScanService::Scan(scan::CandidateSource& source, Verb verb, std::string_view shownAs,
                       const std::string& path, const ReplyTo& to, const SendFn& send, bool* held) {
    ReplySink sink(verb, shownAs, to, send, m_alerts, held);
    // Declared before its lane, which must not outlive it.
    const std::shared_ptr<scan::SharedPool> pool = Pool();
    if (!pool) {
        return sink.Send(protocol::Error(to, shownAs.empty() ? path : shownAs, "stopping"));
    }
    std::unique_ptr<scan::Executor> lane = pool->NewLane();
    const scan::RunResult result = scan::Run({m_selection, false, false}, source, *lane, sink);
    if (result.refusal != scan::RunResult::Refusal::kNone) {
        return sink.Send(protocol::Error(to, shownAs.empty() ? path : shownAs, "cannot-start"));
    }
    if (held != nullptr && *held) {
        return true;
    }
    if (sink.sent && sink.found == 0 && sink.errors == 0) {
        sink.Send(protocol::Clean(to, shownAs.empty() ? path : shownAs));
    }
    return sink.sent;
}

bool ScanService::ReplyNotExamined(scan::Reason reason, std::string_view shownAs, const ReplyTo& to,
                                   const SendFn& send) const {
    scan::Record record;
    record.outcome = scan::Outcome::NotExamined(reason, "");
    ReplySink sink(Verb::kContScan, shownAs, to, send, m_alerts);
    sink.Write(record);
    sink.Reply();
    return sink.sent;
}

bool ScanService::ScanPath(Verb verb, const std::string& path, const ReplyTo& to,
                           const SendFn& send) {
    if (path.empty() || path[0] != '/') {
        // As clamd: a path the service would resolve against its own folder
        // is not what the client meant.
        return send(protocol::Error(to, path, "not-absolute"));
    }
    std::vector<scan::GivenName> operands;
    operands.push_back({path, "", false});
    scan::SourceSettings settings;
    settings.separator = '/';
    scan::PathSource source(settings, std::move(operands), {});
    return Scan(source, verb, "", path, to, send);
}

bool ScanService::NewPrivateFile(int& fd, std::string& path, std::string& error) const {
    // Each thread makes and removes its files in a folder of its own: every
    // creation and removal holds its folder's lock, for which the threads of
    // one folder would queue.
    static std::atomic<unsigned> threads{0};
    thread_local const unsigned folder = threads++ % kStreamFolders;
    path = m_privateDir + "/streams/" + std::to_string(folder) + "/streamXXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool ScanService::ScanPrivateFile(const std::string& path, std::string_view shownAs,
                                  const ReplyTo& to, const SendFn& send) {
    // No one but this service opens a private file (mode 0600 in a folder of
    // mode 0700), and it is closed before its examination; yet a worker
    // process started meanwhile holds a copy of every descriptor the service
    // had open, until its program starts, and a file open for writing there
    // cannot be held for its examination (reason sharing). That lasts an
    // instant: the examination is tried again a few times, further apart.
    bool sent = true;
    for (int attempt = 0;; ++attempt) {
        PrivateFileSource source(path);
        bool held = false;
        sent = Scan(source, Verb::kContScan, shownAs, path, to, send,
                    attempt < kSharingRetries ? &held : nullptr);
        if (!held) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    }
    ::unlink(path.c_str());
    return sent;
}

}  // namespace vorn::detectd
