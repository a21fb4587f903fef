// The bundled sample folder: a few small files that show what each check
// reports.
#pragma once

#include <string>
#include <vector>

namespace vorn::samples {

struct Sample {
    const char* name;        // file name in the sample folder
    int expected;            // what Detect(DF_ALL) answers for it
    const char* shows;       // what the file shows, for the listing
    std::string (*bytes)();  // its content
};

// Every sample, in name order.
const std::vector<Sample>& AllSamples();

}  // namespace vorn::samples
