// The search for a second PE image inside a region of the examined file.
#include "checks/second_pe_scan.h"

#include "checks/pe_checks.h"
#include "checks/pe_layout.h"
#include "logging/log.h"

namespace vorn::checks {

namespace {

// A candidate's header is examined only when it starts more than this many
// bytes before the region's end.
constexpr uint64_t kCandidateReach = 64;
// The signature is accepted only when it starts more than this many bytes
// before the region's end.
constexpr uint64_t kSignatureReach = 10;

}  // namespace

std::optional<uint64_t> FindSecondPeHeader(const ByteView& region, const PairSearchPolicy& policy) {
    const uint64_t length = region.Size();
    if (length <= kCandidateReach) {
        return std::nullopt;
    }
    // Candidates start at offsets i with i + 64 < length; the span holds
    // them and the "Z" after the last.
    const uint64_t candidateEnd = length - kCandidateReach;
    const std::optional<ByteView> candidates = region.Sub(0, candidateEnd + 1);
    if (!candidates) {
        return std::nullopt;
    }
    BytePairSearch search(*candidates, 'M', 'Z', policy);
    while (const std::optional<uint64_t> at = search.Next()) {
        const uint64_t i = *at;
        const std::optional<int32_t> lfaNew = region.ReadI32(i + kLfaNewOffset);
        if (!lfaNew || *lfaNew < 0) {
            continue;
        }
        // In 64 bits none of these sums can wrap.
        const uint64_t e = static_cast<uint64_t>(*lfaNew);
        if (e <= length && e + i + kSignatureReach < length &&
            region.ReadU32(i + e) == kPeSignature) {
            return i;
        }
    }
    return std::nullopt;
}

bool ScanRegionForSecondPeHeader(const ByteView& region) {
    if (region.Data() == nullptr || region.Empty()) {
        Log(LOG_ERROR, kLogModule, u"pAddr == NULL || nLen <= 0\n");
        return false;
    }
    if (FindSecondPeHeader(region)) {
        LogInfo(kLogModule, u"检测到第二个PE头！\n");
        return true;
    }
    LogInfo(kLogModule, u"未检测到第二个PE头！\n");
    return false;
}

}  // namespace vorn::checks

bool ScanForSecondPeHeader(const uint8_t* pAddr, int32_t nLen) {
    if (pAddr == nullptr || nLen <= 0) {
        return vorn::checks::ScanRegionForSecondPeHeader(vorn::checks::ByteView());
    }
    return vorn::checks::ScanRegionForSecondPeHeader(
        vorn::checks::ByteView(pAddr, static_cast<uint64_t>(nLen)));
}
