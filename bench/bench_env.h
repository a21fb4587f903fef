// The install every benchmark of the process shares: registered in the
// registry, with the recording logging DLL (whose writer is told which levels
// it wants) and the scriptable icon module (which answers "no deception").
// The module caches the install and its log client for the process, so there
// is one for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install_tree.h"

namespace vorn::bench {

class BenchEnv {
  public:
    // Lays the install and the corpus out on first use (call it before any
    // benchmark threads start); removed at exit.
    static BenchEnv& Get();

    // The levels the writer wants, one bit per level (0: none, logging
    // disabled by the writer).
    void WantLevels(uint32_t levelMask);
    // How many lines the writer has received.
    size_t LinesWritten();

    // The corpus of small executables written into the install's scratch
    // folder, as the module is given the paths.
    const std::vector<std::u16string>& CorpusPaths() const;

  private:
    BenchEnv();
    test::InstallTree m_tree;
    std::vector<std::u16string> m_corpus;
};

}  // namespace vorn::bench
