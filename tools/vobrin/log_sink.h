// Where the writers' lines go: the log file named by the settings (through
// the process's buffer) and the optional in-process tap. One per process,
// shared by every writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "buffered_log.h"
#include "settings.h"
#include "vobrin_tap.h"

namespace vobrin {

class LogSink {
  public:
    // The process's sink; on first use it reads "Vobrin.ini" beside the DLL.
    static LogSink& Instance();
    // The sink if Instance has made it, else null (for the process's end).
    static LogSink* Existing();

    // True when lines of `level` go to the file or to the tap.
    bool IsLevelEnabled(int32_t level) const;
    // Takes one line; false when it could not be written anywhere it should
    // have gone so far (a line for the file may still be waiting).
    bool Write(int32_t level, const char16_t* module, const char16_t* text);
    // Lines of `minLevel` and above go to `fn` (null: no tap).
    void SetTap(VobrinTapFn fn, void* context, int32_t minLevel);

    // Writes every waiting line.
    void Flush();
    // See BufferedLog::FlushInDyingProcess.
    void FlushInDyingProcess();

  private:
    LogSink();
    bool FileWants(int32_t level) const;
    bool TapWants(int32_t level) const;

    Settings m_settings;
    std::unique_ptr<BufferedLog> m_file;  // null: no log file

    // What IsLevelEnabled and Write read without the lock; m_tapMutex guards
    // the tap itself: a tap is never changed while it runs.
    std::atomic<bool> m_tapInstalled{false};
    std::atomic<int32_t> m_tapMinLevel{INT32_MIN};
    std::mutex m_tapMutex;
    VobrinTapFn m_tapFn = nullptr;
    void* m_tapContext = nullptr;
    int32_t m_tapLevel = INT32_MIN;
};

}  // namespace vobrin
