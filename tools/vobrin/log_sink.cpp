/*
 * Sends each line to the log file, to an installed tap, or to both, each with its own minimum
 * level. The single sink is made on first use and reads its settings then. Writers check the tap
 * through atomics without locking, and take m_tapMutex only when a line seems wanted.
 */
#include "log_sink.h"

#include "utf8.h"
#include "vobrin_platform.h"

namespace vobrin {

namespace {

// Lines of this level and above are in the file when Write returns.
constexpr int32_t kFlushLevel = 5;

// Lets Existing look for the sink without creating it; it stays null until the constructor has
// finished.
std::atomic<LogSink*> g_sink{nullptr};

uint32_t ThisThreadId() {
    thread_local uint32_t id = 0;
    // Zero means not asked yet; the id is then cached for the thread's lifetime.
    if (id == 0) {
        id = CurrentThreadId();
    }
    return id;
}

}  // namespace

LogSink& LogSink::Instance() {
    // Never destroyed: the product's modules may write until the process ends.
    static LogSink* const sink = [] {
        LogSink* made = new LogSink();
        g_sink.store(made, std::memory_order_release);
        return made;
    }();
    return *sink;
}

LogSink* LogSink::Existing() {
    return g_sink.load(std::memory_order_acquire);
}

LogSink::LogSink() {
    const std::string dir = ModuleDir();
    std::string text;
    // The name is joined without a separator, so the directory must end with one. If the file
    // cannot be read, the default settings stay.
    if (!dir.empty() && ReadWholeFile(dir + "Vobrin.ini", text)) {
        m_settings = ParseSettings(text);
    }
    if (!m_settings.file.empty()) {
        const std::string path =
            IsAbsolutePath(m_settings.file) ? m_settings.file : dir + m_settings.file;
        m_file = std::make_unique<BufferedLog>(path, m_settings.maxSize, m_settings.maxFiles);
    }
}

bool LogSink::FileWants(int32_t level) const {
    return m_file != nullptr && level >= m_settings.level;
}

bool LogSink::TapWants(int32_t level) const {
    // The acquire pairs with the release in SetTap, which stores the level first, so a reader that
    // sees the tap installed also sees its level.
    return m_tapInstalled.load(std::memory_order_acquire) &&
           level >= m_tapMinLevel.load(std::memory_order_relaxed);
}

bool LogSink::IsLevelEnabled(int32_t level) const {
    return FileWants(level) || TapWants(level);
}

bool LogSink::Write(int32_t level, const char16_t* module, const char16_t* text) {
    const bool toFile = FileWants(level);
    const bool toTap = TapWants(level);
    if (!toFile && !toTap) {
        // A line nobody wants counts as success; otherwise the result speaks only for the file.
        return true;
    }
    const std::u16string_view moduleView(module != nullptr ? module : u"");
    const std::u16string_view textView = WithoutFinalLineBreak(text != nullptr ? text : u"");
    const uint32_t threadId = ThisThreadId();

    bool ok = true;
    if (toFile) {
        ok = m_file->Add({LocalTimeNow(), threadId, level, moduleView, textView},
                         level >= kFlushLevel);
    }
    if (toTap) {
        const std::string moduleUtf8 = vorn::text::Utf16ToUtf8(moduleView);
        const std::string textUtf8 = vorn::text::Utf16ToUtf8(textView);
        // On the writing thread and never buffered: a host tells by the
        // thread which file a line is about.
        const std::lock_guard<std::mutex> lock(m_tapMutex);
        // Checked again under the lock, as the tap may have been changed or removed since the
        // first look.
        if (m_tapFn != nullptr && level >= m_tapLevel) {
            const VobrinTapLine line{threadId, level, moduleUtf8.c_str(), textUtf8.c_str()};
            // The lock is held during the call, so once SetTap returns the previous tap is no
            // longer running. The tap must not call SetTap itself, and the strings it gets last
            // only for the call.
            m_tapFn(m_tapContext, &line);
        }
    }
    return ok;
}

void LogSink::SetTap(VobrinTapFn fn, void* context, int32_t minLevel) {
    const std::lock_guard<std::mutex> lock(m_tapMutex);
    m_tapFn = fn;
    m_tapContext = context;
    m_tapLevel = minLevel;
    m_tapMinLevel.store(minLevel, std::memory_order_relaxed);
    m_tapInstalled.store(fn != nullptr, std::memory_order_release);
}

void LogSink::Flush() {
    if (m_file != nullptr) {
        m_file->Flush();
    }
}

void LogSink::FlushInDyingProcess() {
    if (m_file != nullptr) {
        m_file->FlushInDyingProcess();
    }
}

}  // namespace vobrin
