// The second-image scan over a large region, next to memchr over the same
// bytes: memchr for a byte that is not there reads every byte once, as fast as
// the C library can, which is the rate the scan is held to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "../tests/checks/reference_checks.h"
#include "bench_env.h"
#include "checks/pe_checks.h"

namespace vorn::bench {

namespace {

constexpr size_t kRegionSize = size_t{64} << 20;
// In neither region, so that memchr for it runs to the end.
constexpr char kAbsent = '\xF1';

// Random bytes without kAbsent and, when `withM` is false, without 'M'. With
// 'M' they stand for machine code: 'M' comes about once in 255 bytes, as in
// x86-64 code (0.3 to 0.4 %), and "MZ" about once in 65,000.
std::string MakeRegion(bool withM) {
    std::mt19937 random(withM ? 2 : 1);
    std::string region(kRegionSize, '\0');
    for (char& byte : region) {
        do {
            byte = static_cast<char>(random() & 0xFF);
        } while (byte == kAbsent || (!withM && byte == 'M'));
    }
    return region;
}

// A region checked against the rule's byte-by-byte loop to hold no second
// header: the benchmarks are of the full pass.
std::string MakeCheckedRegion(bool withM) {
    std::string region = MakeRegion(withM);
    if (test::reference::FindSecondPeHeader(region)) {
        std::abort();
    }
    return region;
}

const std::string& Region(bool withM) {
    static const std::string withoutM = MakeCheckedRegion(false);
    static const std::string codeLike = MakeCheckedRegion(true);
    return withM ? codeLike : withoutM;
}

const uint8_t* Bytes(const std::string& region) {
    return reinterpret_cast<const uint8_t*>(region.data());
}

void ScanRegion(benchmark::State& state, bool withM) {
    BenchEnv::Get().WantLevels(0);
    const std::string& region = Region(withM);
    for (auto _ : state) {
        bool found = ScanForSecondPeHeader(Bytes(region), static_cast<int32_t>(region.size()));
        benchmark::DoNotOptimize(found);
        if (found) {
            state.SkipWithError("the scan found a header the rule does not");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(region.size()));
}

void MemchrRegion(benchmark::State& state, bool withM) {
    const std::string& region = Region(withM);
    for (auto _ : state) {
        const void* hit = std::memchr(region.data(), kAbsent, region.size());
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(region.size()));
}

void BM_ScanNoCandidate(benchmark::State& state) {
    ScanRegion(state, false);
}
void BM_MemchrNoCandidate(benchmark::State& state) {
    MemchrRegion(state, false);
}
void BM_ScanCodeLike(benchmark::State& state) {
    ScanRegion(state, true);
}
void BM_MemchrCodeLike(benchmark::State& state) {
    MemchrRegion(state, true);
}

// The rule's loop, byte after byte, for scale.
void BM_ByteLoopCodeLike(benchmark::State& state) {
    const std::string& region = Region(true);
    for (auto _ : state) {
        auto found = test::reference::FindSecondPeHeader(region);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(region.size()));
}

}  // namespace

BENCHMARK(BM_ScanNoCandidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrNoCandidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCodeLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrCodeLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteLoopCodeLike)->Unit(benchmark::kMillisecond);

}  // namespace vorn::bench
