#include "rotating_log.h"

namespace vobrin {

namespace {

// How much of `lines` (whole lines) fits in `room` bytes.
size_t WholeLinesWithin(std::string_view lines, uint64_t room) {
    if (room >= lines.size()) {
        return lines.size();
    }
    for (size_t end = static_cast<size_t>(room); end > 0; --end) {
        if (lines[end - 1] == '\n') {
            return end;
        }
    }
    return 0;
}

size_t FirstLineLength(std::string_view lines) {
    const size_t lineBreak = lines.find('\n');
    return lineBreak == std::string_view::npos ? lines.size() : lineBreak + 1;
}

class LockHold {
  public:
    explicit LockHold(CrossProcessLock& lock) : m_lock(lock), m_held(lock.Acquire()) {}
    ~LockHold() {
        if (m_held) {
            m_lock.Release();
        }
    }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;
    bool Held() const { return m_held; }

  private:
    CrossProcessLock& m_lock;
    bool m_held;
};

}  // namespace

RotatingLog::RotatingLog(const std::string& utf8Path, uint64_t maxSize, int32_t maxFiles)
    : m_path(ToNativePath(utf8Path)), m_maxSize(maxSize), m_lock(utf8Path) {
    for (int32_t i = 1; i <= maxFiles; ++i) {
        m_rotated.push_back(ToNativePath(utf8Path + "." + std::to_string(i)));
    }
}

bool RotatingLog::Append(std::string_view first, std::string_view second) {
    // The file is closed before the lock is let go.
    const LockHold hold(m_lock);
    AppendFile file;
    if (!file.Open(m_path)) {
        return false;
    }
    // Without the lock the lines are still appended whole, but the size is
    // not checked: another process may be rotating.
    uint64_t used = 0;
    bool rotating = hold.Held() && m_maxSize > 0 && !m_rotated.empty() && file.Size(used);
    return AppendLines(file, used, rotating, first) && AppendLines(file, used, rotating, second);
}

bool RotatingLog::AppendLines(AppendFile& file, uint64_t& used, bool& rotating,
                              std::string_view lines) {
    while (!lines.empty()) {
        size_t n = lines.size();
        if (rotating && used + n > m_maxSize) {
            n = WholeLinesWithin(lines, used < m_maxSize ? m_maxSize - used : 0);
            if (n == 0 && used > 0) {
                file.Close();
                // A failed rename (a reader holding the file without sharing
                // delete) leaves the lines in the current file, past the
                // limit; the next batch tries again.
                rotating = Rotate();
                if (!file.Open(m_path) || !file.Size(used)) {
                    return false;
                }
                continue;
            }
            if (n == 0) {
                // A line longer than the limit goes alone into a file.
                n = FirstLineLength(lines);
            }
        }
        if (!file.WriteAll(lines.data(), n)) {
            return false;
        }
        used += n;
        lines.remove_prefix(n);
    }
    return true;
}

bool RotatingLog::Rotate() {
    for (size_t i = m_rotated.size() - 1; i > 0; --i) {
        // A missing file in the row is no failure: the others still move.
        RenameReplacing(m_rotated[i - 1], m_rotated[i]);
    }
    return RenameReplacing(m_path, m_rotated[0]);
}

}  // namespace vobrin
