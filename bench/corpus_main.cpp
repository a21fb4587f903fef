// vorn-bench-corpus DIR COUNT: writes COUNT small executables into DIR, for
// timing the scanner over a folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorn-bench-corpus DIR COUNT\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    char* end = nullptr;
    const unsigned long count = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || count == 0) {
        std::fprintf(stderr, "vorn-bench-corpus: COUNT must be a positive number\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    for (const vorn::bench::CorpusFile& file : vorn::bench::MakeCorpus(count)) {
        std::ofstream out(dir / file.name, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "vorn-bench-corpus: cannot write %s\n",
                         (dir / file.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
