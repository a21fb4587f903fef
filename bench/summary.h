// The figures of a run, each next to its reference from the same run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace vorn::bench {

// Keeps each benchmark's result for the summary: the median when the run was
// repeated, else the one run. A result is found by the benchmark's name, with
// "/threads" added for a run on several threads. Prints only the machine's
// description and a line per benchmark; --benchmark_out has every figure.
class SummaryReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& reports) override;

    // Prints the summary table to stdout.
    void PrintSummary() const;

  private:
    struct Result {
        double seconds = 0;  // real time per iteration
        int64_t threads = 1;
        std::map<std::string, double> counters;
        bool median = false;
    };
    const Result* Find(const std::string& name) const;

    std::map<std::string, Result> m_results;
};

}  // namespace vorn::bench
