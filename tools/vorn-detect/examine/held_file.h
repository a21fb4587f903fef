// The scanner's own hold on a file while the module examines it: opened
// with the module's access and sharing (read, sharing reading only), so that
// a file the module could not open is known before Detect runs, and, on
// Windows, so that no one can write, truncate or delete it meanwhile. One
// implementation per target.
#pragma once

#include <cstdint>
#include <string>

#include "model/native_path.h"
#include "model/outcome.h"
#include "model/spread.h"

namespace vorn::scan {

// Why a file whose size says 0 but that holds bytes is not examined.
constexpr const char* kHoldsBytesBeyondItsSize =
    "its size is 0, yet it holds bytes (as the files of /proc do)";

class HeldFile {
  public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens a regular file for the examination. kNone, or why it cannot be
    // examined, with the system's words in `message`.
    // `followLink` false: a link of that name is not followed (natively;
    // kChanged, since the name was no link when its folder was read).
    Reason Open(const NativePath& path, std::string& message, bool followLink = true);

    // The file's size when it was opened.
    uint64_t Size() const { return m_size; }
    // Whether anyone can change the file while it is held: natively anyone
    // who may write it; on Windows no one (the hold shares reading only).
    static bool MayChangeWhileHeld();
    // The file's state as its handle sees it now; false when it cannot be
    // read.
    bool State(FileState& state) const;
    // Its state when it was opened, once no one could open it for writing
    // any more (natively, where MayChangeWhileHeld; elsewhere empty): what
    // State after the examination must still give.
    const FileState& StateAtOpen() const { return m_opened; }
    // What `path` names now, of the file held, whose state (State) is
    // `held`: that file, another, or nothing.
    enum class Naming : uint8_t { kHeld, kAnother, kNothing };
    Naming NamedBy(const NativePath& path, const FileState& held) const;
    // On Windows, whether a view of the whole file fits in this process's
    // address space now (the module maps each file whole); elsewhere true.
    Reason CheckMappable(uint64_t size, std::string& message) const;
    // The descriptor or handle held.
    intptr_t Handle() const { return m_handle; }
    // Reads up to `size` bytes at `offset` through the held handle (the
    // container test's few bytes); how many were read, 0 on failure.
    size_t ReadAt(uint64_t offset, void* buffer, size_t size) const;

  private:
    intptr_t m_handle = -1;
    uint64_t m_size = 0;
    FileState m_opened;
};

}  // namespace vorn::scan
