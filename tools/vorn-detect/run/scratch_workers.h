// The folders where workers lay out the members of containers: one folder
// for the scan, private to the current user (mode 0700, or on Windows a
// DACL that grants that user alone) and removed with everything
// in it at its end, and in it one folder for each worker started, removed as
// soon as that worker has ended, however it ended (a worker that dies in the
// middle of a container leaves its members there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/native_path.h"
#include "run/worker_connection.h"

namespace vorn::scan {

class ScanScratch {
  public:
    ScanScratch() = default;
    ~ScanScratch();
    ScanScratch(const ScanScratch&) = delete;
    ScanScratch& operator=(const ScanScratch&) = delete;

    // Makes the scan's folder below $TMPDIR (or /tmp when that names none,
    // or holds a dot, which the module's path rule would read); on Windows
    // below the user's temporary folder (GetTempPath), or the folder of
    // ProgramData when that holds a dot. False with `error`.
    bool Create(std::string& error);
    const NativePath& Path() const { return m_path; }

  private:
    NativePath m_path;
};

// Starts workers with `arguments` and "--scratch" naming a folder of each
// worker's own below `scratch`, which goes when the worker has ended.
WorkerLauncher ScratchWorkerLauncher(std::vector<std::string> arguments, NativePath scratch);

}  // namespace vorn::scan
