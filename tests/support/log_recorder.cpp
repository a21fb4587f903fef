/*
 * Turns the C exports of the recording DLL into values a test can compare. Each call looks its
 * export up by name, casts it to one of the function types below and copies out what it answers.
 * Lines and FileStates walk the same line indexes, so their entries match by position as long as
 * no line arrives between the two calls.
 */
#include "log_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "../companions/recorder_control.h"
#include "vorn/detect_faker.h"

namespace vorn::test {

namespace {

// The casts from Symbol are unchecked: a type that differs from its export still compiles, and the
// call is then undefined.
typedef void(VORN_CALL* PFN_CONFIGURE)(int32_t, uint32_t);
typedef int32_t(VORN_CALL* PFN_COUNT)(void);
typedef int32_t(VORN_CALL* PFN_GET)(int32_t, int32_t*, int32_t*, const char16_t**,
                                    const char16_t**);
typedef int32_t(VORN_CALL* PFN_FACTORY_CALLS)(int32_t*, int32_t);
typedef int32_t(VORN_CALL* PFN_WATCH_FILE)(const recorder_path_char*);
typedef int32_t(VORN_CALL* PFN_LINE_FILE_STATE)(int32_t);

// WatchFile hands over file.c_str() unconverted: wchar_t on Windows, char elsewhere.
static_assert(std::is_same_v<recorder_path_char, fs::path::value_type>,
              "the recorder takes a file name as the platform spells it");

}  // namespace

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages.
void PrintTo(const LogLine& line, std::ostream* os) {
    *os << "{" << line.level << ", \"" << ToUtf8(line.text) << "\"}";
}

// Replaces the first "%s" only: "file=%s" with "a.exe" gives "file=a.exe". A format without one is
// kept and the path is ignored.
LogLine Line(int32_t level, std::u16string_view format, std::u16string_view path) {
    std::u16string text(format);
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos) {
        text.replace(at, 2, path);
    }
    return LogLine{level, text};
}

void PrintTo(FileState state, std::ostream* os) {
    switch (state) {
        case FileState::kUnwatched:
            *os << "unwatched";
            break;
        case FileState::kHeld:
            *os << "held open";
            break;
        case FileState::kNotHeld:
            *os << "not held open";
            break;
        case FileState::kUnknown:
            *os << "unknown";
            break;
    }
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
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
        // remaining lines are still read.
        EXPECT_EQ(std::u16string(module), m_moduleTag) << "line " << i;
        lines.push_back(LogLine{level, text});
    }
    return lines;
}

// With 3 lines taken and 5 received, returns indexes 3 and 4 and then remembers 5. This needs a
// recorder that keeps its old lines, since m_taken is an offset into the full list.
std::vector<LogLine> LogRecorder::TakeLines() {
    std::vector<LogLine> all = Lines();
    std::vector<LogLine> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_taken), all.end());
    m_taken = all.size();
    return fresh;
}

// Answers 0 when the recorder has no line at `index`.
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
    // The min keeps the copy inside the array should the export answer a larger number than it was
    // given room for.
    return std::vector<int32_t>(versions, versions + std::min(n, RECORDER_MAX_FACTORY_CALLS));
}

int32_t LogRecorder::LevelQueries() const {
    return reinterpret_cast<PFN_COUNT>(Symbol("RecorderLevelQueries"))();
}

void LogRecorder::WatchFile(const fs::path& file) {
    if (reinterpret_cast<PFN_WATCH_FILE>(Symbol("RecorderWatchFile"))(file.c_str()) == 0) {
        throw std::runtime_error("cannot watch " + file.string());
    }
}

// A null name ends the watch; the answer is not checked here, unlike in WatchFile.
void LogRecorder::StopWatching() {
    reinterpret_cast<PFN_WATCH_FILE>(Symbol("RecorderWatchFile"))(nullptr);
}

std::vector<FileState> LogRecorder::FileStates() const {
    auto state = reinterpret_cast<PFN_LINE_FILE_STATE>(Symbol("RecorderLineFileState"));
    const int32_t n = reinterpret_cast<PFN_COUNT>(Symbol("RecorderLineCount"))();
    std::vector<FileState> states;
    for (int32_t i = 0; i < n; ++i) {
        switch (state(i)) {
            case RECORDER_FILE_UNWATCHED:
                states.push_back(FileState::kUnwatched);
                break;
            case RECORDER_FILE_HELD:
                states.push_back(FileState::kHeld);
                break;
            case RECORDER_FILE_NOT_HELD:
                states.push_back(FileState::kNotHeld);
                break;
            // A state this code has no name for is kept as unknown, so there is still one entry
            // per line.
            default:
                states.push_back(FileState::kUnknown);
                break;
        }
    }
    return states;
}

}  // namespace vorn::test
