#include "log_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "../companions/recorder_control.h"
#include "vorn/detect_faker.h"

namespace vorn::test {

namespace {

typedef void(VORN_CALL* PFN_CONFIGURE)(int32_t, uint32_t);
typedef int32_t(VORN_CALL* PFN_COUNT)(void);
typedef int32_t(VORN_CALL* PFN_GET)(int32_t, int32_t*, int32_t*, const char16_t**,
                                    const char16_t**);
typedef int32_t(VORN_CALL* PFN_FACTORY_CALLS)(int32_t*, int32_t);

}  // namespace

void PrintTo(const LogLine& line, std::ostream* os) {
    *os << "{" << line.level << ", \"" << ToUtf8(line.text) << "\"}";
}

LogLine Line(int32_t level, std::u16string_view format, std::u16string_view path) {
    std::u16string text(format);
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos) {
        text.replace(at, 2, path);
    }
    return LogLine{level, text};
}

LogRecorder::LogRecorder(const fs::path& dll, std::u16string module)
    : m_module(dll), m_moduleTag(std::move(module)) {}

void* LogRecorder::Symbol(const char* name) const {
    return m_module.Symbol(name);
}

void LogRecorder::Configure(int32_t mode, uint32_t levelMask) {
    reinterpret_cast<PFN_CONFIGURE>(Symbol("RecorderConfigure"))(mode, levelMask);
}

std::vector<LogLine> LogRecorder::Lines() const {
    auto count = reinterpret_cast<PFN_COUNT>(Symbol("RecorderLineCount"));
    auto get = reinterpret_cast<PFN_GET>(Symbol("RecorderGetLine"));
    std::vector<LogLine> lines;
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        int32_t level = 0;
        int32_t version = 0;
        const char16_t* module = nullptr;
        const char16_t* text = nullptr;
        if (get(i, &level, &version, &module, &text) == 0) {
            break;
        }
        EXPECT_EQ(std::u16string(module), m_moduleTag) << "line " << i;
        lines.push_back(LogLine{level, text});
    }
    return lines;
}

std::vector<LogLine> LogRecorder::TakeLines() {
    std::vector<LogLine> all = Lines();
    std::vector<LogLine> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_taken), all.end());
    m_taken = all.size();
    return fresh;
}

int32_t LogRecorder::WriterVersionOf(int32_t index) const {
    auto get = reinterpret_cast<PFN_GET>(Symbol("RecorderGetLine"));
    int32_t level = 0;
    int32_t version = 0;
    const char16_t* module = nullptr;
    const char16_t* text = nullptr;
    return get(index, &level, &version, &module, &text) != 0 ? version : 0;
}

std::vector<int32_t> LogRecorder::FactoryCalls() const {
    auto calls = reinterpret_cast<PFN_FACTORY_CALLS>(Symbol("RecorderFactoryCalls"));
    int32_t versions[RECORDER_MAX_FACTORY_CALLS] = {};
    const int32_t n = calls(versions, RECORDER_MAX_FACTORY_CALLS);
    return std::vector<int32_t>(versions, versions + std::min(n, RECORDER_MAX_FACTORY_CALLS));
}

int32_t LogRecorder::LevelQueries() const {
    return reinterpret_cast<PFN_COUNT>(Symbol("RecorderLevelQueries"))();
}

}  // namespace vorn::test
