// Runs a fuzz target without libFuzzer: over its regression cases, or over
// the files named on the command line (for instance a crash input a fuzzing
// run left behind). A failing input stops the program as it stops the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "regressions/regression_case.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const char* name, const std::string& bytes) {
    std::fprintf(stderr, "replay %s (%zu bytes)\n", name, bytes.size());
    // A copy of exactly the input's size, so that a read past its end is
    // caught as the fuzzer would catch it.
    uint8_t* copy = new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)];
    std::copy(bytes.begin(), bytes.end(), copy);
    LLVMFuzzerTestOneInput(copy, bytes.size());
    delete[] copy;
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            Run(argv[i], std::string(std::istreambuf_iterator<char>(in), {}));
        }
        return 0;
    }
    const std::vector<vorn::fuzz::RegressionCase> cases = vorn::fuzz::RegressionCases();
    for (const vorn::fuzz::RegressionCase& c : cases) {
        Run(c.name, c.bytes);
    }
    std::fprintf(stderr, "%zu regression cases passed\n", cases.size());
    return 0;
}
