// Where the writers' lines go: the log file named by the settings and the
// optional in-process tap. One per process, shared by every writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "settings.h"
#include "vobrin_tap.h"

namespace vobrin {

class LogSink {
  public:
    // The process's sink; on first use it reads "Vobrin.ini" beside the DLL.
    static LogSink& Instance();

    bool IsLevelEnabled(int32_t level) const;
    // Writes one line; false when it could not be written anywhere it should
    // have gone.
    bool Write(int32_t level, const char16_t* module, const char16_t* text);
    void SetTap(VobrinTapFn fn, void* context);

  private:
    LogSink();
    bool WriteToFile(uint32_t threadId, int32_t level, const std::string& module,
                     const std::string& text);

    Settings m_settings;
    std::string m_filePath;  // empty: no log file
    std::atomic<bool> m_tapInstalled{false};

    // Guards everything below: a line reaches the file and the tap whole,
    // and the tap is never changed while it runs.
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_fileFailed = false;
    VobrinTapFn m_tapFn = nullptr;
    void* m_tapContext = nullptr;
};

}  // namespace vobrin
