// The install's logging DLL as the module finds it: a copy of the built
// Vobrin.dll in a scratch folder, with its settings file beside it, loaded by
// path. Each folder's copy is an instance of its own with its own settings,
// and each ctest case is a process of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion_module.h"
#include "logging/log_writer.h"
#include "test_env.h"
#include "vobrin_tap.h"

namespace vorn::test {

// One line of the log file, taken apart.
struct FileLine {
    std::string time;  // "YYYY-MM-DD hh:mm:ss.mmm"
    uint32_t threadId = 0;
    std::string level;
    std::string module;
    std::string text;
};

// Takes a line (without its line break) apart; false when it is not in the
// file's format.
bool ParseFileLine(const std::string& line, FileLine& out);

// The lines of `text`; each must end with a line break (a test failure
// otherwise).
std::vector<std::string> SplitLines(const std::string& text);

// Polls `condition` until it holds or `limit` has passed; its last answer.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::seconds limit = std::chrono::seconds(60));

// The calling thread's system id.
uint32_t OsThreadId();

class VobrinDir {
  public:
    // `ini`: the text of Vobrin.ini, or none for no settings file.
    explicit VobrinDir(const std::optional<std::string>& ini);
    ~VobrinDir();
    VobrinDir(const VobrinDir&) = delete;
    VobrinDir& operator=(const VobrinDir&) = delete;

    const fs::path& Dir() const { return m_dir; }
    fs::path Dll() const { return m_dir / "Vobrin.dll"; }
    // 0: Vobrin.log; n: Vobrin.log.<n>.
    fs::path LogPath(int index = 0) const;
    // The file's bytes; empty when it does not exist.
    std::string ReadLog(int index = 0) const;
    // The lines of Vobrin.log.<n> ... Vobrin.log.1, Vobrin.log, oldest first,
    // taken apart (a test failure for any line not in the format).
    std::vector<FileLine> AllLines(int rotatedFiles = 0) const;

    // The DLL loaded in this process (on first use), and its writer.
    ILogWriter& Writer();
    PFN_VOBRIN_SET_TAP_LEVEL SetTapLevel();
    PFN_VOBRIN_SET_TAP SetTap();

  private:
    const CompanionModule& Module();

    fs::path m_scratch;
    fs::path m_dir;
    std::unique_ptr<CompanionModule> m_module;
    ILogWriter* m_writer = nullptr;
};

}  // namespace vorn::test
