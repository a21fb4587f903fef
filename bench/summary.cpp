/*
 * Gathers benchmark results as the library reports them, then prints a table of figures with
 * ratios and, for some, a goal met or missed. ReportRuns files one result per name in m_results,
 * and PrintSummary reads it back through Find, so the table has to be printed after the benchmarks
 * have run. Progress and errors go to stderr, which leaves stdout to the table. The two halves are
 * tied together only by name strings, so a renamed benchmark silently loses its row until the name
 * is changed here too.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>

namespace vorn::bench {

// Returning true lets the library go on to the benchmarks; false would stop the run before the
// first one.
bool SummaryReporter::ReportContext(const Context& context) {
    PrintBasicContext(&GetErrorStream(), context);
    return true;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        // A failed or skipped run is printed but never stored, so rows that need it are left out.
        // The SSE2 rows vanish this way on a processor without that block scanner.
        if (run.error_occurred) {
            std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(),
                         run.error_message.c_str());
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate;
        // Mean, standard deviation and other aggregates share the benchmark's function_name and
        // would overwrite the median.
        if (median && run.aggregate_name != "median") {
            continue;
        }
        std::fprintf(stderr, "  %-60s %10.3f %s\n", run.benchmark_name().c_str(),
                     run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit));
        // function_name is the registered name without arguments or thread count. Runs on one and
        // on several threads would therefore share a key; the suffix keeps them apart. All counts
        // above one share the suffixed key, so a later count replaces an earlier one.
        std::string name = run.run_name.function_name;
        if (run.threads > 1) {
            name += "/threads";
        }
        Result& result = m_results[name];
        // Single repetitions replace one another until a median arrives; from then on only another
        // median may replace it. A new entry starts with median false, so the first run is always
        // taken.
        if (result.median && !median) {
            continue;
        }
        result.median = median;
        result.threads = run.threads;
        // The adjusted time is per iteration in the benchmark's own unit. Dividing by that unit's
        // multiplier gives seconds, which makes benchmarks in different units comparable: 2.5 ms /
        // 1000 = 0.0025 s.
        result.seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // Otherwise counters that only the replaced run had would stay beside the new figures.
        result.counters.clear();
        for (const auto& [counterName, counter] : run.counters) {
            result.counters[counterName] = counter.value;
        }
    }
}

// The pointer leads into m_results and stays valid while the reporter lives, but a later
// ReportRuns may change what it points to. Null means no usable result was stored under that name.
const SummaryReporter::Result* SummaryReporter::Find(const std::string& name) const {
    auto it = m_results.find(name);
    return it == m_results.end() ? nullptr : &it->second;
}

namespace {

// Returns 0 for a counter the run did not report; the map is const, so operator[] cannot be used.
double Counter(const std::map<std::string, double>& counters, const char* name) {
    auto it = counters.find(name);
    return it == counters.end() ? 0 : it->second;
}

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

// Each row is printed only if its results were stored, so a filtered run gives a shorter table
// rather than an error.
void SummaryReporter::PrintSummary() const {
    std::printf("\nFigures, each next to its reference from this run:\n");

    struct ScanPair {
        const char* title;
        const char* scan;
        const char* reference;
        // False for rows shown for information only, without a verdict.
        bool goal;
    };
    const ScanPair scans[] = {
        {"scan, 64 MiB without 'M'", "BM_ScanNoCandidate", "BM_MemchrNoCandidate", true},
        {"scan, 64 MiB code-like ('M' 1 in 255)", "BM_ScanCodeLike", "BM_MemchrCodeLike", true},
        {"  with SSE2 blocks (the 32-bit module's)", "BM_ScanCodeLikeSse2", "BM_MemchrCodeLike",
         false},
        {"scan, 64 MiB of this process's code", "BM_ScanMachineCode", "BM_MemchrMachineCode", true},
        {"  with SSE2 blocks (the 32-bit module's)", "BM_ScanMachineCodeSse2",
         "BM_MemchrMachineCode", false},
    };
    for (const ScanPair& pair : scans) {
        const Result* scan = Find(pair.scan);
        const Result* reference = Find(pair.reference);
        if (scan == nullptr || reference == nullptr) {
            continue;
        }
        // Rates are compared, so higher is better: 9 GiB/s against memchr's 12 gives 0.75, a miss.
        // The verdict takes the unrounded ratio, so 0.797 prints as 0.80 beside MISSED.
        const double rate = Counter(scan->counters, "bytes_per_second");
        const double referenceRate = Counter(reference->counters, "bytes_per_second");
        const double ratio = rate / referenceRate;
        std::printf("  %-40s %6.2f GiB/s  memchr %6.2f GiB/s  %.2f of memchr", pair.title,
                    rate / kGiB, referenceRate / kGiB, ratio);
        if (pair.goal) {
            std::printf("  (goal >= 0.80: %s)", Verdict(ratio >= 0.8));
        }
        std::printf("\n");
    }
    // The finder by density of 'M': jumps, blocks and the module's switching.
    bool densityTitle = false;
    // These must match the gaps scan_bench.cpp registers, where the gap is part of the name itself
    // and so survives in function_name.
    for (const char* gap : {"64", "256", "1024", "4096", "16384"}) {
        const Result* jumps = Find(std::string("BM_DensityJumps/") + gap);
        const Result* blocks = Find(std::string("BM_DensityBlocks/") + gap);
        const Result* adaptive = Find(std::string("BM_DensityAdaptive/") + gap);
        if (jumps == nullptr || blocks == nullptr || adaptive == nullptr) {
            continue;
        }
        // The heading waits for the first complete row, so it never stands alone.
        if (!densityTitle) {
            std::printf("  %-40s\n", "finder over 16 MiB, GiB/s, 'M' 1 in N bytes:");
            densityTitle = true;
        }
        const double jumpRate = Counter(jumps->counters, "bytes_per_second");
        const double blockRate = Counter(blocks->counters, "bytes_per_second");
        const double adaptiveRate = Counter(adaptive->counters, "bytes_per_second");
        // Switching is measured against the faster fixed way at this density: jumps 6, blocks 10
        // and switching 9 give 0.90.
        std::printf(
            "    N = %-6s jumps %6.2f  blocks %6.2f  switching %6.2f  (%.2f of the better)\n", gap,
            jumpRate / kGiB, blockRate / kGiB, adaptiveRate / kGiB,
            adaptiveRate / std::max(jumpRate, blockRate));
    }
    if (const Result* loop = Find("BM_ByteLoopCodeLike")) {
        if (const Result* scan = Find("BM_ScanCodeLike")) {
            const double rate = Counter(loop->counters, "bytes_per_second");
            std::printf("  %-40s %6.2f GiB/s  the scan is %.1fx as fast\n",
                        "  the rule's byte-by-byte loop, same bytes", rate / kGiB,
                        Counter(scan->counters, "bytes_per_second") / rate);
        }
    }

    const Result* detect = Find("BM_DetectPerFile");
    const Result* floor = Find("BM_DetectFloor");
    if (detect != nullptr && floor != nullptr) {
        // Times are compared here, so lower is better: 30 us over a floor of 20 us is 1.50x and
        // just meets the goal.
        const double ratio = detect->seconds / floor->seconds;
        std::printf("  %-40s %6.2f us     floor  %6.2f us     %.2fx the floor  (goal <= 1.5: %s)\n",
                    "Detect(DF_ALL) per file, logging off", detect->seconds * 1e6,
                    floor->seconds * 1e6, ratio, Verdict(ratio <= 1.5));
        std::printf("  %-40s %6.2f allocations per file\n", "",
                    Counter(detect->counters, "allocs_per_file"));
        if (const Result* reading = Find("BM_DetectFloorReading")) {
            std::printf("  %-40s %6.2f us     Detect is %.2fx of it\n",
                        "  the floor with every byte read once", reading->seconds * 1e6,
                        detect->seconds / reading->seconds);
        }
    }

    const Result* evidence = Find("BM_EvidenceOfBoundFile");
    const Result* search = Find("BM_BindSearchOfBoundFile");
    if (evidence != nullptr && search != nullptr) {
        const double ratio = evidence->seconds / search->seconds;
        std::printf(
            "  %-40s %6.2f ms     search %6.2f ms     %.2fx the search  (goal <= 1.1: %s)\n",
            "evidence of a bound 16 MiB file", evidence->seconds * 1e3, search->seconds * 1e3,
            ratio, Verdict(ratio <= 1.1));
    }

    struct ThreadPair {
        const char* title;
        const char* name;
    };
    const ThreadPair threaded[] = {
        {"Detect, one detector per thread", "BM_DetectPerFileThreads"},
        {"  its floor, in as many threads", "BM_DetectFloorThreads"},
        {"  the floor reading every byte, same", "BM_DetectFloorReadingThreads"},
    };
    for (const ThreadPair& pair : threaded) {
        const Result* one = Find(pair.name);
        // The suffix is the one ReportRuns adds for more than one thread.
        const Result* many = Find(std::string(pair.name) + "/threads");
        if (one == nullptr || many == nullptr) {
            continue;
        }
        const double oneRate = Counter(one->counters, "items_per_second");
        const double manyRate = Counter(many->counters, "items_per_second");
        // The factor is the gain in throughput: 1000 files/s on one thread and 3500 on four print
        // 3.50x.
        std::printf("  %-40s %6.0f files/s on 1 thread, %6.0f on %lld: %.2fx\n", pair.title,
                    oneRate, manyRate, static_cast<long long>(many->threads), manyRate / oneRate);
    }

    struct IconPair {
        const char* title;
        const char* current;
        const char* previous;
    };
    // The part after the slash has to belong to the registered name, since benchmark arguments are
    // not in the key.
    const IconPair icons[] = {
        {"icon check per file, a folder's mix", "BM_IconCheckPerFile/folder",
         "BM_IconCheckPerFilePrevious/folder"},
        {"  files without an icon", "BM_IconCheckPerFile/none", "BM_IconCheckPerFilePrevious/none"},
        {"  icons of 16 and 32 px", "BM_IconCheckPerFile/small",
         "BM_IconCheckPerFilePrevious/small"},
        {"  3 sizes at 4, 8 and 32 bits", "BM_IconCheckPerFile/classic",
         "BM_IconCheckPerFilePrevious/classic"},
        {"  5 sizes and a 256-px PNG", "BM_IconCheckPerFile/modern",
         "BM_IconCheckPerFilePrevious/modern"},
        {"one 64-px PNG, decoded and fingerprinted", "BM_IconImage64", "BM_IconImage64Previous"},
    };
    for (const IconPair& pair : icons) {
        const Result* current = Find(pair.current);
        const Result* previous = Find(pair.previous);
        if (current == nullptr || previous == nullptr) {
            continue;
        }
        const double ratio = current->seconds / previous->seconds;
        std::printf("  %-40s %6.2f us     before %6.2f us    %.2fx before  (goal <= 2: %s)\n",
                    pair.title, current->seconds * 1e6, previous->seconds * 1e6, ratio,
                    Verdict(ratio <= 2.0));
    }

    const Result* ordinaryName = Find("BM_AnalyzeOrdinaryName");
    const Result* overriddenName = Find("BM_AnalyzeOverriddenName");
    if (ordinaryName != nullptr && overriddenName != nullptr) {
        std::printf("  %-40s %7.1f ns     with an override %7.1f ns  (%.1fx)\n",
                    "name analysis, an ordinary name", ordinaryName->seconds * 1e9,
                    overriddenName->seconds * 1e9, overriddenName->seconds / ordinaryName->seconds);
    }

    const Result* unwanted = Find("BM_LogUnwantedLine");
    const Result* wanted = Find("BM_LogWantedLine");
    if (unwanted != nullptr && wanted != nullptr) {
        // Both counters are compared with 0 exactly, without tolerance: 0.004 allocations print as
        // 0.00 and still give MISSED.
        const double allocations = Counter(unwanted->counters, "allocs_per_line");
        const double written = Counter(unwanted->counters, "lines_written");
        std::printf("  %-40s %7.1f ns, %.2f allocations, %.0f lines written  (goal 0 and 0: %s)\n",
                    "log line of an unwanted level", unwanted->seconds * 1e9, allocations, written,
                    Verdict(allocations == 0 && written == 0));
        std::printf("  %-40s %7.1f ns, %.2f allocations per line (%.0fx the unwanted line)\n",
                    "log line of a wanted level", wanted->seconds * 1e9,
                    Counter(wanted->counters, "allocs_per_line"),
                    wanted->seconds / unwanted->seconds);
    }

    const Result* buffered = Find("BM_VobrinBufferedLine");
    const Result* perWrite = Find("BM_LinePerWrite");
    if (buffered != nullptr && perWrite != nullptr) {
        std::printf("  %-40s %7.1f ns, %9.0f lines/s\n", "Vobrin.dll, a level-2 line buffered",
                    buffered->seconds * 1e9, Counter(buffered->counters, "items_per_second"));
        // The slower time is divided by the buffered one, so 5000 ns against 50 ns reads 100.0x as
        // fast.
        std::printf("  %-40s %7.1f ns, %9.0f lines/s  (the buffered line %.1fx as fast)\n",
                    "  the same bytes, one write per line", perWrite->seconds * 1e9,
                    Counter(perWrite->counters, "items_per_second"),
                    perWrite->seconds / buffered->seconds);
    }
    // Has no reference to wait for, so it is printed even when the pair above is absent.
    if (const Result* failure = Find("BM_VobrinFailureLine")) {
        std::printf("  %-40s %7.1f ns, %9.0f lines/s  (written at once, under the lock)\n",
                    "Vobrin.dll, a failure line", failure->seconds * 1e9,
                    Counter(failure->counters, "items_per_second"));
    }
}

}  // namespace vorn::bench
