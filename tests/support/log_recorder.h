// Reads what the recording logging DLL received.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "companion_module.h"
#include "test_env.h"

namespace vorn::test {

struct LogLine {
    int32_t level;
    std::u16string text;

    bool operator==(const LogLine& other) const {
        return level == other.level && text == other.text;
    }
};
void PrintTo(const LogLine& line, std::ostream* os);

// The expected line: `format` with its "%s" (if any) replaced by `path`.
LogLine Line(int32_t level, std::u16string_view format, std::u16string_view path = u"");

// Whether the watched file was held open when a line arrived.
enum class FileState { kUnwatched, kHeld, kNotHeld, kUnknown };
void PrintTo(FileState state, std::ostream* os);

class LogRecorder {
  public:
    // Loads the recorder from where the module will load it, so both share
    // one instance. Every line must carry the tag `module`.
    explicit LogRecorder(const fs::path& dll, std::u16string module = u"VornDetectFacker");

    // Sets what the factory grants and which levels the writer wants (a bit
    // per level). Call before the module's first log line.
    void Configure(int32_t mode, uint32_t levelMask = 0xFFFFFFFFu);

    // Every line received so far, in order. Fails the test if a line carried
    // another module tag than the one expected.
    std::vector<LogLine> Lines() const;
    // The lines received since the last call of TakeLines (or since the start).
    std::vector<LogLine> TakeLines();
    // The writer version that received line `index`.
    int32_t WriterVersionOf(int32_t index) const;
    // The interface versions the factory was asked for, in order.
    std::vector<int32_t> FactoryCalls() const;
    // How often the writer was asked whether a level is wanted.
    int32_t LevelQueries() const;

    // From the next line on, notes with each line whether `file` is held open
    // at that moment: on Windows by any handle (an open sharing nothing fails
    // with a sharing violation), natively by a descriptor of this process.
    void WatchFile(const fs::path& file);
    void StopWatching();
    // The watched file's state at each line received so far, in order.
    std::vector<FileState> FileStates() const;

  private:
    void* Symbol(const char* name) const;
    CompanionModule m_module;
    std::u16string m_moduleTag;
    size_t m_taken = 0;
};

}  // namespace vorn::test
