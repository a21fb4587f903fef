// The second-image scan over large regions, next to memchr over the same
// bytes: memchr for a byte that is not there reads every byte once, as fast as
// the C library can, which is the rate the scan is held to.
#include <benchmark/benchmark.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "../tests/checks/reference_checks.h"
#include "bench_env.h"
#include "checks/byte_pair_search.h"
#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "checks/second_pe_scan.h"

namespace vorn::bench {

namespace {

constexpr size_t kRegionSize = size_t{64} << 20;
// In none of the regions, so that memchr for it runs to the end.
constexpr char kAbsent = '\xF1';

// Random bytes without kAbsent in which 'M' comes about once in `mGap`
// bytes (never when `mGap` is 0).
std::string RandomRegion(size_t size, uint32_t mGap, uint32_t seed) {
    std::mt19937 random(seed);
    std::string region(size, '\0');
    for (char& byte : region) {
        if (mGap != 0 && random() % mGap == 0) {
            byte = 'M';
            continue;
        }
        do {
            byte = static_cast<char>(random() & 0xFF);
        } while (byte == kAbsent || byte == 'M');
    }
    return region;
}

// The machine code this process runs: the executable segments of the
// benchmark program and of every library it has loaded, as GCC and others
// compiled them, one after another and repeated to the region's size. In
// x86-64 code 'M' (0x4D: a REX prefix, a ModRM byte) comes about once in 270
// bytes, in clusters. kAbsent becomes a byte that is no 'M' or 'Z'.
std::string MachineCodeRegion() {
    std::string code;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            for (ElfW(Half) k = 0; k < info->dlpi_phnum; ++k) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[k];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
                    static_cast<std::string*>(out)->append(
                        reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr),
                        segment.p_filesz);
                }
            }
            return 0;
        },
        &code);
    if (code.empty()) {
        std::abort();
    }
    std::replace(code.begin(), code.end(), kAbsent, '\x90');
    std::string region;
    region.reserve(kRegionSize);
    while (region.size() < kRegionSize) {
        region.append(code, 0, std::min(code.size(), kRegionSize - region.size()));
    }
    return region;
}

// Regions checked against the rule's byte-by-byte loop to hold no second
// header: the benchmarks are of the full pass.
std::string Checked(std::string region) {
    if (test::reference::FindSecondPeHeader(region)) {
        std::abort();
    }
    return region;
}

enum class Bytes { kNoM, kCodeLike, kMachineCode };

// Each region is made (and checked) the first time a benchmark asks for it.
const std::string& Region(Bytes bytes) {
    switch (bytes) {
        case Bytes::kNoM: {
            static const std::string noM = Checked(RandomRegion(kRegionSize, 0, 1));
            return noM;
        }
        case Bytes::kCodeLike: {
            // 'M' once in 255 bytes at random, "MZ" about once in 65,000.
            static const std::string codeLike = Checked(RandomRegion(kRegionSize, 255, 2));
            return codeLike;
        }
        case Bytes::kMachineCode:
            break;
    }
    static const std::string machineCode = Checked(MachineCodeRegion());
    return machineCode;
}

const uint8_t* Data(const std::string& region) {
    return reinterpret_cast<const uint8_t*>(region.data());
}

// The bytes read, and how many there are to each 'M' of the region.
void SetBytes(benchmark::State& state, const std::string& region) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(region.size()));
    const auto ms = std::count(region.begin(), region.end(), 'M');
    state.counters["bytes_per_M"] = ms == 0 ? 0 : static_cast<double>(region.size()) / ms;
}

// The module's entry point, its lines not wanted by the writer.
void ScanRegion(benchmark::State& state, Bytes bytes) {
    BenchEnv::Get().WantLevels(0);
    const std::string& region = Region(bytes);
    for (auto _ : state) {
        bool found = ScanForSecondPeHeader(Data(region), static_cast<int32_t>(region.size()));
        benchmark::DoNotOptimize(found);
        if (found) {
            state.SkipWithError("the scan found a header the rule does not");
            break;
        }
    }
    SetBytes(state, region);
}

// The finder alone, its candidates found as `policy` says.
void FindInRegion(benchmark::State& state, const std::string& region,
                  const checks::PairSearchPolicy& policy) {
    const checks::ByteView view(Data(region), region.size());
    for (auto _ : state) {
        auto found = checks::FindSecondPeHeader(view, policy);
        benchmark::DoNotOptimize(found);
        if (found) {
            state.SkipWithError("the scan found a header the rule does not");
            break;
        }
    }
    SetBytes(state, region);
}

void MemchrRegion(benchmark::State& state, const std::string& region) {
    for (auto _ : state) {
        const void* hit = std::memchr(region.data(), kAbsent, region.size());
        benchmark::DoNotOptimize(hit);
    }
    SetBytes(state, region);
}

// The finder with the module's switching and the block scanner `blocks`.
void FindWithBlocks(benchmark::State& state, const std::string& region,
                    checks::PairBlockScan blocks) {
    if (blocks == nullptr) {
        state.SkipWithError("this processor has no such block scanner");
        return;
    }
    checks::PairSearchPolicy policy = checks::PairSearchPolicy::Adaptive();
    policy.blocks = blocks;
    FindInRegion(state, region, policy);
}

// The 32-bit module's scanner.
checks::PairBlockScan Sse2() {
    return checks::UsablePairBlockScan(checks::PairBlocks::kSse2);
}

void BM_ScanNoCandidate(benchmark::State& state) {
    ScanRegion(state, Bytes::kNoM);
}
void BM_MemchrNoCandidate(benchmark::State& state) {
    MemchrRegion(state, Region(Bytes::kNoM));
}
void BM_ScanCodeLike(benchmark::State& state) {
    ScanRegion(state, Bytes::kCodeLike);
}
void BM_ScanCodeLikeSse2(benchmark::State& state) {
    FindWithBlocks(state, Region(Bytes::kCodeLike), Sse2());
}
void BM_MemchrCodeLike(benchmark::State& state) {
    MemchrRegion(state, Region(Bytes::kCodeLike));
}
void BM_ScanMachineCode(benchmark::State& state) {
    ScanRegion(state, Bytes::kMachineCode);
}
void BM_ScanMachineCodeSse2(benchmark::State& state) {
    FindWithBlocks(state, Region(Bytes::kMachineCode), Sse2());
}
void BM_MemchrMachineCode(benchmark::State& state) {
    MemchrRegion(state, Region(Bytes::kMachineCode));
}

// The rule's loop, byte after byte, for scale.
void BM_ByteLoopCodeLike(benchmark::State& state) {
    const std::string& region = Region(Bytes::kCodeLike);
    for (auto _ : state) {
        auto found = test::reference::FindSecondPeHeader(region);
        benchmark::DoNotOptimize(found);
    }
    SetBytes(state, region);
}

// Where jumps and blocks break even: 16 MiB with 'M' once in `gap` bytes,
// searched by jumps only, by blocks only, and as the module does.
constexpr size_t kDensitySize = size_t{16} << 20;

const std::string& DensityRegion(uint32_t gap) {
    static std::map<uint32_t, std::string> regions;
    std::string& region = regions[gap];
    if (region.empty()) {
        region = Checked(RandomRegion(kDensitySize, gap, gap));
    }
    return region;
}

void DensityJumps(benchmark::State& state, uint32_t gap) {
    FindInRegion(state, DensityRegion(gap), checks::PairSearchPolicy());
}
void DensityBlocks(benchmark::State& state, uint32_t gap) {
    if (checks::BestPairBlockScan() == nullptr) {
        state.SkipWithError("this processor has no block scanner");
        return;
    }
    // Blocks from the first 'M' on.
    FindInRegion(state, DensityRegion(gap),
                 checks::PairSearchPolicy{checks::BestPairBlockScan(), UINT64_MAX, 0, UINT64_MAX});
}
void DensityAdaptive(benchmark::State& state, uint32_t gap) {
    FindInRegion(state, DensityRegion(gap), checks::PairSearchPolicy::Adaptive());
}

// Named BM_DensityJumps/64 and so on, the gap part of the name.
const bool kDensitiesRegistered = [] {
    const struct {
        const char* name;
        void (*run)(benchmark::State&, uint32_t);
    } ways[] = {{"BM_DensityJumps/", &DensityJumps},
                {"BM_DensityBlocks/", &DensityBlocks},
                {"BM_DensityAdaptive/", &DensityAdaptive}};
    for (const auto& way : ways) {
        for (const uint32_t gap : {64u, 256u, 1024u, 4096u, 16384u}) {
            benchmark::RegisterBenchmark((way.name + std::to_string(gap)).c_str(), way.run, gap)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_ScanNoCandidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrNoCandidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCodeLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCodeLikeSse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrCodeLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanMachineCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanMachineCodeSse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrMachineCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteLoopCodeLike)->Unit(benchmark::kMillisecond);

}  // namespace vorn::bench
