// Which block scanners the processor running the module can use.
#include "checks/byte_pair_blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vorn::checks {

namespace {

struct ProcessorFeatures {
    bool sse2 = false;
    bool avx2 = false;
};

#if defined(__x86_64__) || defined(__i386__)
// The register state the operating system saves on a switch (XCR0).
uint64_t SavedRegisterState() {
    uint32_t low = 0;
    uint32_t high = 0;
    // xgetbv, spelled as bytes for assemblers that do not know it.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t{high} << 32 | low;
}

ProcessorFeatures AskProcessor() {
    ProcessorFeatures features;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // On a 32-bit processor __get_cpuid also tests that cpuid exists.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return features;
    }
    features.sse2 = (edx & bit_SSE2) != 0;
    // AVX2 needs the processor's AVX and the system's saving of the SSE and
    // AVX registers (XCR0 bits 1 and 2), which xgetbv tells once OSXSAVE says
    // it may be asked.
    const bool avxSaved =
        (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && (SavedRegisterState() & 0x6) == 0x6;
    if (avxSaved && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = (ebx & bit_AVX2) != 0;
    }
    return features;
}
#else
ProcessorFeatures AskProcessor() {
    return ProcessorFeatures();
}
#endif

const ProcessorFeatures& Features() {
    static const ProcessorFeatures features = AskProcessor();
    return features;
}

}  // namespace

PairBlockScan UsablePairBlockScan(PairBlocks kind) {
    switch (kind) {
        case PairBlocks::kSse2:
#if defined(VORN_HAS_SSE2_PAIR_BLOCKS)
            if (Features().sse2) {
                return &ScanPairBlocksSse2;
            }
#endif
            return nullptr;
        case PairBlocks::kAvx2:
#if defined(VORN_HAS_AVX2_PAIR_BLOCKS)
            if (Features().avx2) {
                return &ScanPairBlocksAvx2;
            }
#endif
            return nullptr;
    }
    return nullptr;
}

PairBlockScan BestPairBlockScan() {
    static const PairBlockScan best = [] {
        const PairBlockScan avx2 = UsablePairBlockScan(PairBlocks::kAvx2);
        return avx2 != nullptr ? avx2 : UsablePairBlockScan(PairBlocks::kSse2);
    }();
    return best;
}

}  // namespace vorn::checks
