// The ways the pair search can be told to switch between memchr jumps and
// block scans, over every block scanner this processor runs. What the search
// finds must not depend on any of them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "checks/byte_pair_blocks.h"
#include "checks/byte_pair_search.h"

namespace vorn::test {

struct NamedPairPolicy {
    std::string name;
    checks::PairSearchPolicy policy;
};

inline void PrintTo(const NamedPairPolicy& policy, std::ostream* os) {
    *os << policy.name;
}

inline std::vector<NamedPairPolicy> PairPolicies() {
    using checks::PairBlocks;
    using checks::PairSearchPolicy;
    std::vector<NamedPairPolicy> policies = {
        {"Module", PairSearchPolicy::Adaptive()},
        {"JumpsOnly", PairSearchPolicy()},
    };
    const struct {
        const char* name;
        PairBlocks kind;
    } scanners[] = {{"Sse2", PairBlocks::kSse2}, {"Avx2", PairBlocks::kAvx2}};
    for (const auto& scanner : scanners) {
        const checks::PairBlockScan scan = checks::UsablePairBlockScan(scanner.kind);
        if (scan == nullptr) {
            continue;
        }
        const std::string name = scanner.name;
        PairSearchPolicy adaptive = PairSearchPolicy::Adaptive();
        adaptive.blocks = scan;
        policies.push_back({name + "Adaptive", adaptive});
        // Blocks from the start to the last block that fits.
        policies.push_back({name + "BlocksOnly", {scan, UINT64_MAX, 0, UINT64_MAX}});
        // Blocks after the first jump; a jump after every block, blocks after
        // every jump.
        policies.push_back({name + "EveryOther", {scan, UINT64_MAX, 1, 1}});
        // Changes at short distances both ways.
        policies.push_back({name + "Restless", {scan, 24, 2, 130}});
    }
    return policies;
}

}  // namespace vorn::test
