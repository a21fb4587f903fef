// The regression cases of one fuzz target: inputs that sit on one of its
// edges, and every input a fuzzing run found to break it, each named by what
// it holds and built in code (scripts/fuzz prints a finding as a C string).
// The target's replay program (<unit>_replay) runs them all through the
// target, as a test of every native build.
#pragma once

#include <string>
#include <vector>

namespace vorn::fuzz {

struct RegressionCase {
    const char* name;
    std::string bytes;
};

// Defined once per target, in regressions/<unit>_cases.cc.
std::vector<RegressionCase> RegressionCases();

}  // namespace vorn::fuzz
