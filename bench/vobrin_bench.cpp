// Lines through the install's logging DLL, Vobrin.dll, loaded by path from a
// scratch folder as the module loads it:
//   - a level-2 line buffered (settings "level=2", everything else as
//     shipped: 64 KiB batches, rotation at 10 MiB);
//   - its reference, the same bytes written with one write per line, as the
//     DLL wrote before (each line's own fwrite and fflush), to a file kept
//     under the same size;
//   - a failure line at the shipped settings: written before Write returns,
//     under the lock every writing process shares.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "companion_module.h"
#include "install_tree.h"
#include "logging/log_writer.h"
#include "test_env.h"

namespace vorn::bench {

namespace {

const char16_t kTag[] = u"VornDetectFacker";
const char16_t kText[] = u"GetPeInfo成功！Path: C:\\Users\\a\\Downloads\\invoice.pdf.exe\n";
// The line the DLL writes for kText (the time and thread id differ, not the
// length).
const char kLine[] =
    "2026-12-22 16:00:14.123 [4711] INFO VornDetectFacker: GetPeInfo成功！Path: "
    "C:\\Users\\a\\Downloads\\invoice.pdf.exe\n";
constexpr off_t kMaxSize = 10 << 20;

// A copy of the built DLL with its settings, for the whole run; the folder
// is removed at exit.
class VobrinCopy {
  public:
    explicit VobrinCopy(const std::string& ini) : m_dir(test::NewScratchDir()) {
        test::InstallTree::CopyCompanion("Vobrin.dll", m_dir / "Vobrin.dll");
        test::WriteBytes(m_dir / "Vobrin.ini", ini);
        m_module = std::make_unique<test::CompanionModule>(m_dir / "Vobrin.dll");
        if (m_module->Function<PFN_LOG_CREATE_OBJECT>("CreateObject")(&m_writer, 2) == 0) {
            throw std::runtime_error("Vobrin.dll gave no writer");
        }
    }
    ~VobrinCopy() {
        std::error_code ignored;
        test::fs::remove_all(m_dir, ignored);
    }
    VobrinCopy(const VobrinCopy&) = delete;
    VobrinCopy& operator=(const VobrinCopy&) = delete;

    ILogWriter& Writer() { return *m_writer; }
    const test::fs::path& Dir() const { return m_dir; }

  private:
    test::fs::path m_dir;
    std::unique_ptr<test::CompanionModule> m_module;
    ILogWriter* m_writer = nullptr;
};

void WriteLines(benchmark::State& state, VobrinCopy& copy, int32_t level) {
    ILogWriter& writer = copy.Writer();
    for (auto _ : state) {
        writer.Write(level, kTag, kText);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_VobrinBufferedLine(benchmark::State& state) {
    static VobrinCopy copy("level=2\n");
    WriteLines(state, copy, 2);
}

void BM_VobrinFailureLine(benchmark::State& state) {
    static VobrinCopy copy("; as shipped\n");
    WriteLines(state, copy, 5);
}

void BM_LinePerWrite(benchmark::State& state) {
    static VobrinCopy copy("file=\n");
    const std::string path = (copy.Dir() / "per-line.log").string();
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot open the reference file");
        return;
    }
    const size_t size = sizeof kLine - 1;
    off_t written = 0;
    for (auto _ : state) {
        if (write(fd, kLine, size) != static_cast<ssize_t>(size)) {
            state.SkipWithError("write failed");
            break;
        }
        written += static_cast<off_t>(size);
        if (written > kMaxSize) {
            state.PauseTiming();
            ftruncate(fd, 0);
            written = 0;
            state.ResumeTiming();
        }
    }
    close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_VobrinBufferedLine);
BENCHMARK(BM_LinePerWrite);
BENCHMARK(BM_VobrinFailureLine);

}  // namespace vorn::bench
