// A folder's worth of small executables for the per-file benchmarks: mostly
// plain 32-bit images, with some of every kind the checks report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::bench {

struct CorpusFile {
    std::string name;   // a file name, unique in the corpus
    std::string bytes;  // its content
};

// `count` files, the same for the same `seed`. Their sections hold random
// bytes, in which 'M' is about as frequent as in x86 machine code (1 in 256).
std::vector<CorpusFile> MakeCorpus(size_t count, uint32_t seed = 1);

}  // namespace vorn::bench
