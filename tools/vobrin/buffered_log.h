// The lines of this process on their way to the log file. They are gathered
// in memory and written in batches, each one write of whole lines: when a
// line of level 5 or above comes (the caller asks for it), when the next line
// would not fit in the buffer, when the oldest waiting line is a second old
// (a thread of the component's own), and when the process ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "log_line.h"
#include "rotating_log.h"

namespace vobrin {

class BufferedLog {
  public:
    static constexpr size_t kCapacity = 64 * 1024;
    static constexpr std::chrono::milliseconds kMaxAge{1000};

    BufferedLog(const std::string& utf8Path, uint64_t maxSize, int32_t maxFiles);

    // Adds one line, formatted into the buffer. With `flushNow` the line and
    // every line before it are in the file when Add returns. False when lines
    // written during the call could not be.
    bool Add(const LogLine& line, bool flushNow);

    // Writes every line added so far.
    bool Flush();

    // At process exit on Windows, when every other thread is gone, holding
    // whatever it held: writes what is waiting without taking a lock of this
    // process or allocating. A batch a killed thread was in the middle of
    // writing is written again rather than lost.
    void FlushInDyingProcess();

  private:
    struct Chunk {
        std::unique_ptr<char[]> bytes{new char[kCapacity]};
        // Bytes of whole lines; stored after the bytes are copied, so that a
        // thread killed in the middle of a copy leaves no part of a line.
        std::atomic<size_t> used{0};
    };

    // Called with `lock` held; returns with it released. Writes the pending
    // chunk, then `extra`.
    bool FlushLocked(std::unique_lock<std::mutex>& lock, std::string_view extra);
    void StartFlusherLocked();
    void RunFlusher();

    RotatingLog m_log;

    // Guards the pending chunk's lines, m_oldest, m_flusher and
    // m_flusherIdle.
    std::mutex m_mutex;
    std::condition_variable m_linesWaiting;
    // Taken, under m_mutex, before the chunks change roles: one batch is
    // written at a time, in order, and the chunk being written is its own.
    std::mutex m_writeMutex;

    Chunk m_chunks[2];
    // The chunk lines are added to; the other is written, or empty. One
    // store changes the roles, so that FlushInDyingProcess always finds two
    // distinct chunks.
    std::atomic<int> m_pendingIndex{0};
    std::chrono::steady_clock::time_point m_oldest;
    enum class Flusher { kNotStarted, kRunning, kUnavailable };
    Flusher m_flusher = Flusher::kNotStarted;
    // The flusher waits for a first line (not for a line's age): the line
    // that ends the wait must wake it.
    bool m_flusherIdle = false;
};

}  // namespace vobrin
