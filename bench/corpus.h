// A folder's worth of small executables for the per-file benchmarks: mostly
// plain 32-bit images, with some of every kind the checks report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorn::bench {

struct CorpusFile {
    std::string name;   // a file name, unique in the corpus
    std::string bytes;  // its content
};

// Makes the corpus's files one at a time: the i-th file of a corpus, the
// same for the same seed and order of calls.
class CorpusMaker {
  public:
    explicit CorpusMaker(uint32_t seed = 1) : m_random(seed) {}
    CorpusFile Next();

  private:
    std::mt19937 m_random;
    size_t m_index = 0;
};

// `count` files, the same for the same `seed`. Their sections hold random
// bytes, in which 'M' is about as frequent as in x86 machine code (1 in 256).
std::vector<CorpusFile> MakeCorpus(size_t count, uint32_t seed = 1);

}  // namespace vorn::bench
