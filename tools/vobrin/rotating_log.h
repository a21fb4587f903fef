// The log file as every process that writes it shares it: batches of whole
// lines appended under one cross-process lock, and the file rotated when the
// next lines would take it past its size limit ("<file>" becomes
// "<file>.1", "<file>.1" becomes "<file>.2", ..., the oldest is dropped).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vobrin_platform.h"

namespace vobrin {

class RotatingLog {
  public:
    // `maxSize` 0: no limit; `maxFiles`: the rotated files kept (at least 1).
    RotatingLog(const std::string& utf8Path, uint64_t maxSize, int32_t maxFiles);

    // Appends `first`, then `second`, each made of whole lines (either may be
    // empty). The file is opened for the call: after another process rotated
    // it, the lines go to the new file. Allocates nothing and takes no lock
    // of this process. False when some lines could not be written (they are
    // lost).
    bool Append(std::string_view first, std::string_view second);

  private:
    bool AppendLines(AppendFile& file, uint64_t& used, bool& rotating, std::string_view lines);
    bool Rotate();

    NativePath m_path;
    std::vector<NativePath> m_rotated;  // "<file>.1" ... "<file>.<maxFiles>"
    uint64_t m_maxSize;
    CrossProcessLock m_lock;
};

}  // namespace vobrin
