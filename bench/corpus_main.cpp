// vorn-bench-corpus DIR COUNT [PER_FOLDER]: writes COUNT small executables
// into DIR, for timing the scanner over a folder; with PER_FOLDER, into
// subfolders of DIR holding that many each. The files are made one at a
// time, so a million of them need no more memory than ten.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus.h"

namespace {

bool Count(const char* text, unsigned long& count) {
    char* end = nullptr;
    count = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && count > 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long count = 0;
    unsigned long perFolder = 0;
    if ((argc != 3 && argc != 4) || !Count(argv[2], count) ||
        (argc == 4 && !Count(argv[3], perFolder))) {
        std::fprintf(stderr,
                     "usage: vorn-bench-corpus DIR COUNT [PER_FOLDER] (positive numbers)\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    vorn::bench::CorpusMaker maker;
    std::filesystem::path folder = dir;
    for (unsigned long i = 0; i < count; ++i) {
        if (perFolder != 0 && i % perFolder == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "part%05lu", i / perFolder);
            folder = dir / name;
            std::filesystem::create_directories(folder, error);
        }
        const vorn::bench::CorpusFile file = maker.Next();
        std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // A small file reaches the disk only at the close: its failure counts.
        out.close();
        if (!out) {
            std::fprintf(stderr, "vorn-bench-corpus: cannot write %s\n",
                         (folder / file.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
