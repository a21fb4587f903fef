#include "log_sink.h"

#include "utf8.h"
#include "vobrin_platform.h"

namespace vobrin {

namespace {

std::string LevelName(int32_t level) {
    switch (level) {
        case 2:
            return "INFO";
        case 5:
            return "ERROR";
        default:
            return "L" + std::to_string(level);
    }
}

// The module ends its lines with a line break; the file and the tap add
// their own.
void DropFinalLineBreak(std::string& text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
}

// One line in the file per call, whatever the text holds.
std::string EscapeLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

LogSink& LogSink::Instance() {
    // Never destroyed: the product's modules may write until the process ends.
    static LogSink* const sink = new LogSink();
    return *sink;
}

LogSink::LogSink() {
    const std::string dir = ModuleDir();
    std::string text;
    if (!dir.empty() && ReadWholeFile(dir + "Vobrin.ini", text)) {
        m_settings = ParseSettings(text);
    }
    if (!m_settings.file.empty()) {
        m_filePath = IsAbsolutePath(m_settings.file) ? m_settings.file : dir + m_settings.file;
    }
}

bool LogSink::IsLevelEnabled(int32_t level) const {
    if (m_tapInstalled.load(std::memory_order_acquire)) {
        return true;
    }
    return !m_filePath.empty() && level >= m_settings.level;
}

bool LogSink::Write(int32_t level, const char16_t* module, const char16_t* text) {
    const bool toFile = !m_filePath.empty() && level >= m_settings.level;
    if (!toFile && !m_tapInstalled.load(std::memory_order_acquire)) {
        return true;
    }
    std::string moduleUtf8 = vorn::text::Utf16ToUtf8(module != nullptr ? module : u"");
    std::string textUtf8 = vorn::text::Utf16ToUtf8(text != nullptr ? text : u"");
    DropFinalLineBreak(textUtf8);
    const uint32_t threadId = CurrentThreadId();

    std::lock_guard<std::mutex> lock(m_mutex);
    bool ok = true;
    if (toFile) {
        ok = WriteToFile(threadId, level, moduleUtf8, textUtf8);
    }
    if (m_tapFn != nullptr) {
        const VobrinTapLine line{threadId, level, moduleUtf8.c_str(), textUtf8.c_str()};
        m_tapFn(m_tapContext, &line);
    }
    return ok;
}

bool LogSink::WriteToFile(uint32_t threadId, int32_t level, const std::string& module,
                          const std::string& text) {
    if (m_file == nullptr) {
        if (m_fileFailed) {
            return false;
        }
        m_file = OpenForAppend(m_filePath);
        if (m_file == nullptr) {
            // Tried once; the lines of this process then go to the tap only.
            m_fileFailed = true;
            return false;
        }
    }
    const std::string line = LocalTimestamp() + " [" + std::to_string(threadId) + "] " +
                             LevelName(level) + " " + module + ": " + EscapeLineBreaks(text) + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
    return std::fflush(m_file) == 0 && written;
}

void LogSink::SetTap(VobrinTapFn fn, void* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tapFn = fn;
    m_tapContext = context;
    m_tapInstalled.store(fn != nullptr, std::memory_order_release);
}

}  // namespace vobrin
