// The benchmarks of the module, with a summary that sets each figure next to
// its reference.
#include <benchmark/benchmark.h>

#include "bench_env.h"
#include "summary.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The install must be registered before the module's first call.
    vorn::bench::BenchEnv::Get();
    vorn::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
