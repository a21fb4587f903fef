// A log line whose level the writer does not want, next to one it wants:
// the first must cost neither formatting nor an allocation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "alloc_count.h"
#include "bench_env.h"
#include "logging/log.h"

namespace vorn::bench {

namespace {

const char16_t kPath[] = u"C:\\Users\\a\\Downloads\\invoice.pdf.exe";

void LogLines(benchmark::State& state, uint32_t levelMask) {
    BenchEnv& env = BenchEnv::Get();
    env.WantLevels(levelMask);
    // Made before the first line, so that the loop measures lines only.
    GetLogInstance();
    const size_t linesBefore = env.LinesWritten();
    const uint64_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        LogInfo(kLogModule, u"GetPeInfo成功！Path: %s\n", kPath);
    }
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    state.counters["allocs_per_line"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["lines_written"] = static_cast<double>(env.LinesWritten() - linesBefore);
    env.WantLevels(0);
}

// The writer wants failures only; the lines are of level 2.
void BM_LogUnwantedLine(benchmark::State& state) {
    LogLines(state, 1u << LOG_ERROR);
}

// The writer wants both levels. The recording writer keeps every line, so the
// number of lines is fixed.
void BM_LogWantedLine(benchmark::State& state) {
    LogLines(state, (1u << LOG_INFO) | (1u << LOG_ERROR));
}

}  // namespace

BENCHMARK(BM_LogUnwantedLine);
BENCHMARK(BM_LogWantedLine)->Iterations(100000);

}  // namespace vorn::bench
