// What the processor running the module offers its vector code, asked once
// per process: a build compiled for a baseline without SSE2 or AVX2 chooses
// its wider loops at run time by this.
#pragma once

namespace vorn::checks {

struct ProcessorFeatures {
    bool sse2 = false;
    // The processor's AVX2, and the operating system's saving of the AVX
    // registers on a switch.
    bool avx2 = false;
};

const ProcessorFeatures& Processor();

}  // namespace vorn::checks
