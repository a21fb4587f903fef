#include "logging/log.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <new>
#include <string>

#include "logging/get_vobrin.h"
#include "logging/lockers.h"
#include "platform/platform.h"

namespace {

// The only log client. Stored once, after the client is fully constructed and
// while the global lock is held; never changed or freed after that.
std::atomic<CGetVobrin*> g_pLogClient{nullptr};

void WriteLine(int32_t level, const char16_t* module, const char16_t* format, va_list args) {
    CGetVobrin* pClient = g_pLogClient.load(std::memory_order_acquire);
    if (pClient == nullptr) {
        GetLogInstance();
        pClient = g_pLogClient.load(std::memory_order_acquire);
        if (pClient == nullptr) {
            return;
        }
    }
    ILogWriter* pWriter = pClient->Writer();
    if (pWriter == nullptr || pWriter->IsLevelEnabled(level) == 0) {
        return;
    }

    va_list measureArgs;
    va_copy(measureArgs, args);
    const int length = vorn::platform::FormattedLength(format, measureArgs);
    va_end(measureArgs);
    if (length < 0) {
        return;
    }
    try {
        std::u16string text(static_cast<size_t>(length), u'\0');
        if (vorn::platform::FormatInto(text.data(), text.size() + 1, format, args) < 0) {
            return;
        }
        pWriter->Write(level, module, text.c_str());
    } catch (...) {
        // Out of memory for the text: the line is lost.
    }
}

}  // namespace

void GetLogInstance() {
    LockerGuard guard(&GlobalLock());
    if (g_pLogClient.load(std::memory_order_relaxed) != nullptr) {
        return;
    }
    try {
        std::unique_ptr<CGetVobrin> pClient(new CGetVobrin());
        g_pLogClient.store(pClient.release(), std::memory_order_release);
    } catch (...) {
        // The client could not be made; the next log call tries again.
    }
}

void Log(int32_t level, const char16_t* module, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(level, module, format, args);
    va_end(args);
}

void LogInfo(const char16_t* module, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(LOG_INFO, module, format, args);
    va_end(args);
}
