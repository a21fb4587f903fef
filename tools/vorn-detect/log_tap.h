// The log lines of each file, for --explain: the scanner installs a tap in
// the install's logging DLL (the same instance the module writes through)
// and keeps each line with the file its thread is examining.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::scan {

struct LogLine {
    int32_t level;
    uint32_t threadId;
    std::string text;  // UTF-8, without the final line break
};

// Loads the logging DLL from the engine directory the module finds through
// the registry, and installs the tap. False with a message when there is no
// such DLL or it has no tap; the scan then goes on without lines.
bool InstallLogTap(std::string& error);

// Lines written on the calling thread from now on are appended to `lines`
// (null: dropped), until the next call on this thread.
void CollectLinesOfThisThread(std::vector<LogLine>* lines);

}  // namespace vorn::scan
