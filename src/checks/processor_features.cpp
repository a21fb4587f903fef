#include "checks/processor_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace vorn::checks {

namespace {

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

}  // namespace

const ProcessorFeatures& Processor() {
    static const ProcessorFeatures features = AskProcessor();
    return features;
}

}  // namespace vorn::checks
