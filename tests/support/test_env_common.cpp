#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "test_env.h"
#include "test_env_internal.h"
#include "utf8.h"

namespace vorn::test {

void WriteBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::u16string AppPathsKey(int index) {
    static const char16_t* const kNames[] = {u"Brelmont.exe", u"Osgarth.exe", u"Dulvane.exe"};
    return std::u16string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
           kNames[index];
}

void SetAppPath(int index, const std::u16string& value) {
    SetAppPath(index, &value);
}

void CreateAppPathsKey(int index) {
    SetAppPath(index, nullptr);
}

std::string ToUtf8(std::u16string_view text) {
    return text::Utf16ToUtf8(text);
}

namespace {

// The scratch folders this test process made, removed when it exits, so
// that runs leave nothing behind: by the process that made them only (a
// forked child that exits must not take its parent's), and kept when
// VORN_KEEP_SCRATCH is set, to look at what a failed test left. (On Windows
// a folder holding a DLL the process still has loaded stays: it lies in the
// build tree's Wine prefix, which goes with the build.)
class ScratchFolders {
  public:
    void Add(const fs::path& dir) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dirs.push_back(dir);
    }
    ~ScratchFolders() {
        if (ProcessId() != m_owner || std::getenv("VORN_KEEP_SCRATCH") != nullptr) {
            return;
        }
        for (const fs::path& dir : m_dirs) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

  private:
    const unsigned long m_owner = ProcessId();
    std::mutex m_mutex;
    std::vector<fs::path> m_dirs;
};

}  // namespace

fs::path NewScratchDir() {
    static ScratchFolders made;
    static std::atomic<int> counter{0};
    const fs::path base = ScratchBase();
    for (;;) {
        fs::path dir = base / ("t" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
        if (fs::create_directories(dir)) {
            made.Add(dir);
            return dir;
        }
    }
}

}  // namespace vorn::test
