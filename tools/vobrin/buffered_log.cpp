/*
 * Two chunks take turns: lines are formatted into the pending one under m_mutex, and a flush swaps
 * the roles and writes the full one with that mutex released, so other threads can keep adding. A
 * detached thread flushes lines that have waited too long. The chunk index and sizes are atomic so
 * that the exit path can read them without a lock.
 */
#include "buffered_log.h"

#include <system_error>
#include <thread>

namespace vobrin {

BufferedLog::BufferedLog(const std::string& utf8Path, uint64_t maxSize, int32_t maxFiles)
    : m_log(utf8Path, maxSize, maxFiles) {}

bool BufferedLog::Add(const LogLine& line, bool flushNow) {
    // An upper bound, not the real length: 22000 units of text count as over 66000 bytes and
    // bypass the buffer even if all are ASCII.
    const size_t most = MaxLogLineSize(line);
    std::string alone;
    if (most > kCapacity) {
        // Too long for the buffer: written on its own, after what waits.
        alone.resize(most);
        alone.resize(FormatLogLine(line, &alone[0]));
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!alone.empty()) {
        return FlushLocked(lock, alone);
    }
    bool ok = true;
    // A loop, because FlushLocked returns unlocked and other threads may fill the fresh chunk
    // before the lock is taken again.
    while (most > kCapacity - m_chunks[m_pendingIndex.load(std::memory_order_relaxed)].used.load(
                                  std::memory_order_relaxed)) {
        ok = FlushLocked(lock, {}) && ok;
        lock.lock();
    }
    if (m_flusher == Flusher::kNotStarted) {
        StartFlusherLocked();
    }
    Chunk& pending = m_chunks[m_pendingIndex.load(std::memory_order_relaxed)];
    const size_t used = pending.used.load(std::memory_order_relaxed);
    pending.used.store(used + FormatLogLine(line, pending.bytes.get() + used),
                       std::memory_order_release);
    if (flushNow || m_flusher == Flusher::kUnavailable) {
        // Without the flusher thread nothing may wait: each line is written.
        return FlushLocked(lock, {}) && ok;
    }
    // The first line in an empty chunk sets the age for the whole batch; later lines do not
    // postpone it. A flusher in a timed wait needs no wake-up, since it rechecks when that ends.
    if (used == 0) {
        m_oldest = std::chrono::steady_clock::now();
        if (m_flusherIdle) {
            m_linesWaiting.notify_one();
        }
    }
    return ok;
}

bool BufferedLog::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return FlushLocked(lock, {});
}

bool BufferedLog::FlushLocked(std::unique_lock<std::mutex>& lock, std::string_view extra) {
    // Also waits for a batch another thread is writing, which holds older
    // lines.
    const std::lock_guard<std::mutex> writing(m_writeMutex);
    const int index = m_pendingIndex.load(std::memory_order_relaxed);
    Chunk& batch = m_chunks[index];
    // The other chunk is empty by now: its writer cleared it before releasing m_writeMutex.
    m_pendingIndex.store(1 - index, std::memory_order_release);
    lock.unlock();
    const size_t size = batch.used.load(std::memory_order_acquire);
    if (size == 0 && extra.empty()) {
        return true;
    }
    const bool ok = m_log.Append(std::string_view(batch.bytes.get(), size), extra);
    // Cleared whether or not the write succeeded, so a failed batch is reported once and not
    // retried.
    batch.used.store(0, std::memory_order_release);
    return ok;
}

void BufferedLog::FlushInDyingProcess() {
    // The chunk not pending holds the older lines, so it goes first.
    const int index = m_pendingIndex.load(std::memory_order_acquire);
    const Chunk& writing = m_chunks[1 - index];
    const Chunk& pending = m_chunks[index];
    const size_t writingSize = writing.used.load(std::memory_order_acquire);
    const size_t pendingSize = pending.used.load(std::memory_order_acquire);
    if (writingSize > 0 || pendingSize > 0) {
        m_log.Append(std::string_view(writing.bytes.get(), writingSize),
                     std::string_view(pending.bytes.get(), pendingSize));
    }
}

void BufferedLog::StartFlusherLocked() {
    // The thread runs this DLL's code until the process ends: the DLL must
    // not be unloaded under it.
    PinModule();
    try {
        // The thread keeps a bare pointer to this object, which must therefore live until the
        // process ends. A failed start is not tried again.
        std::thread(&BufferedLog::RunFlusher, this).detach();
        m_flusher = Flusher::kRunning;
    } catch (const std::system_error&) {
        m_flusher = Flusher::kUnavailable;
    }
}

void BufferedLog::RunFlusher() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each wait releases the lock, and the batch may be flushed or replaced meanwhile, so every
    // wake-up starts over from the chunk's current state.
    for (;;) {
        if (m_chunks[m_pendingIndex.load(std::memory_order_relaxed)].used.load(
                std::memory_order_relaxed) == 0) {
            m_flusherIdle = true;
            m_linesWaiting.wait(lock);
            m_flusherIdle = false;
            continue;
        }
        const auto due = m_oldest + kMaxAge;
        if (std::chrono::steady_clock::now() < due) {
            m_linesWaiting.wait_until(lock, due);
            continue;
        }
        FlushLocked(lock, {});
        lock.lock();
    }
}

}  // namespace vobrin
