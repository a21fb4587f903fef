// The search for a second PE image over an arbitrary region: the input is
// the region. Its answer, and the offset of the match, must be those of the
// rule's plain loop, and the "MZ" pairs its search hands out those of a
// plain loop, however the search switches between jumps and blocks; the scan
// may read nothing outside the region (ASan guards the input buffer's exact
// size).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "../tests/checks/pair_policies.h"

#include "checks/byte_pair_search.h"
#include "checks/byte_view.h"
#include "checks/pe_checks.h"
#include "checks/second_pe_scan.h"
#include "support/fuzz_env.h"
#include "support/pe_rules.h"

namespace {

// Regions beyond this teach the scan nothing new and only slow the run.
constexpr size_t kMaxInput = 1 << 16;

const std::vector<vorn::test::NamedPairPolicy>& Policies() {
    static const std::vector<vorn::test::NamedPairPolicy> policies = vorn::test::PairPolicies();
    return policies;
}

// Every "MZ" of the region, in order, as the search hands them out.
void CheckPairs(const vorn::checks::ByteView& region,
                const vorn::checks::PairSearchPolicy& policy) {
    vorn::checks::BytePairSearch search(region, 'M', 'Z', policy);
    for (uint64_t i = 0; i + 1 < region.Size(); ++i) {
        if (region.ReadU16(i) == 0x5A4D) {
            FUZZ_CHECK(search.Next() == i);
        }
    }
    FUZZ_CHECK(!search.Next());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::SetUpInstall(vorn::fuzz::Companions::kLogger);
    // The refused regions, once.
    FUZZ_CHECK(!ScanForSecondPeHeader(nullptr, 100));
    static const uint8_t kByte = 'M';
    FUZZ_CHECK(!ScanForSecondPeHeader(&kByte, 0));
    FUZZ_CHECK(!ScanForSecondPeHeader(&kByte, -1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::optional<int64_t> expected =
        vorn::fuzz::rules::SecondPeHeader({data, static_cast<int64_t>(size)});

    const vorn::checks::ByteView region(data, size);
    for (const vorn::test::NamedPairPolicy& named : Policies()) {
        const std::optional<uint64_t> found =
            vorn::checks::FindSecondPeHeader(region, named.policy);
        FUZZ_CHECK(found.has_value() == expected.has_value());
        FUZZ_CHECK(!found || static_cast<int64_t>(*found) == *expected);
        CheckPairs(region, named.policy);
    }

    // The entry point with its signed 32-bit length and its lines.
    const bool answer =
        ScanForSecondPeHeader(size == 0 ? nullptr : data, static_cast<int32_t>(size));
    FUZZ_CHECK(answer == expected.has_value());
    return 0;
}
