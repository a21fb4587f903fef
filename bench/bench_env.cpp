#include "bench_env.h"

#include "../tests/companions/icon_control.h"
#include "../tests/companions/recorder_control.h"
#include "corpus.h"

namespace vorn::bench {

namespace {

// Enough files that their pages and the file system's entries for them stand
// for a folder, not for one file in a hot loop.
constexpr size_t kCorpusFiles = 512;

}  // namespace

BenchEnv& BenchEnv::Get() {
    // Destroyed at exit, which removes the scratch folder; the modules loaded
    // from it stay loaded.
    static BenchEnv env;
    return env;
}

BenchEnv::BenchEnv() : m_tree(test::LoggerKind::kRecorder) {
    m_tree.InstallIconModule(test::IconKind::kScriptable);
    m_tree.Icon().Configure(ICON_GRANT, 0);
    m_tree.Recorder().Configure(RECORDER_GRANT_V2, 0);
    for (const CorpusFile& file : MakeCorpus(kCorpusFiles)) {
        m_corpus.push_back(m_tree.WriteFile(file.name, file.bytes));
    }
}

void BenchEnv::WantLevels(uint32_t levelMask) {
    m_tree.Recorder().Configure(RECORDER_GRANT_V2, levelMask);
}

size_t BenchEnv::LinesWritten() {
    return m_tree.Recorder().Lines().size();
}

const std::vector<std::u16string>& BenchEnv::CorpusPaths() const {
    return m_corpus;
}

}  // namespace vorn::bench
