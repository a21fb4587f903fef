// The service's configuration, in clamd.conf's syntax: one "Key value" a
// line, blank lines and lines starting with '#' ignored, keys without case.
// clamd's keys keep clamd's meaning; the service's own start with "Vorn".
// An unknown key, a bad value or a key clamd knows that this service does
// not serve stops the start with the line it came from.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "model/container.h"

namespace vorn::detectd {

struct Config {
    std::string localSocket;          // LocalSocket: the Unix socket's path
    uint32_t localSocketMode = 0666;  // LocalSocketMode, octal
    bool localSocketModeSet = false;
    std::string localSocketGroup;                    // LocalSocketGroup: a group's name or number
    int tcpPort = 0;                                 // TCPSocket; 0: no TCP listener
    std::string tcpAddr = "127.0.0.1";               // TCPAddr
    uint64_t streamMaxLength = 25ull * 1024 * 1024;  // StreamMaxLength (K, M suffixes)
    unsigned maxThreads = 10;                        // MaxThreads: connections served at once
    unsigned maxQueue = 100;                         // MaxQueue: accepted, waiting for a thread
    unsigned maxConnectionQueueLength = 200;         // MaxConnectionQueueLength: listen backlog
    std::chrono::seconds readTimeout{120};           // ReadTimeout
    std::chrono::seconds commandReadTimeout{30};     // CommandReadTimeout
    std::chrono::seconds idleTimeout{30};            // IdleTimeout
    std::chrono::milliseconds sendBufTimeout{500};   // SendBufTimeout
    bool foreground = false;                         // Foreground
    bool alertExceedsMax = false;                    // AlertExceedsMax: see verdict/verdict.h
    bool alertEncrypted = false;                     // AlertEncrypted: see verdict/verdict.h
    bool alertNotExamined = false;                   // VornAlertNotExamined: see verdict/verdict.h
    // ScanArchive: containers are opened (no: each is a file like any
    // other); MaxRecursion, MaxFiles, MaxFileSize, MaxScanSize and
    // MaxScanTime (milliseconds, as clamd's, taken in whole seconds) set
    // their limits, whose defaults are the scanner's.
    bool scanArchive = true;
    scan::ContainerLimits containerLimits;
    std::string pidFile;  // PidFile
    std::string logFile;  // LogFile
    std::string user;     // User: who the service runs as once it listens (a name)
    std::string temporaryDirectory = "/tmp";  // TemporaryDirectory
    // The service's own.
    std::string selection = "all";  // VornSelect: as vorn-detect's --select
    std::string module;             // VornModule: the module's path (empty: beside the program)
    unsigned workers = 0;           // VornWorkers: worker processes (0: one a core)
    std::chrono::seconds workerTimeout{60};  // VornWorkerTimeout: the longest one file may take
};

// Reads `text` (a file's contents) into `config`; false with `error`
// ("line 3: ...") at the first line it cannot take. `config` starts from
// the defaults above.
bool ParseConfig(const std::string& text, Config& config, std::string& error);

// Reads the file; false with `error` when it cannot be read or parsed.
bool LoadConfig(const std::string& path, Config& config, std::string& error);

}  // namespace vorn::detectd
