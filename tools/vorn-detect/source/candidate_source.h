// Where the candidates of a scan enter the run: a list and a walk of paths
// (PathSource), a request of a service or the members of a container. A
// source hands out one candidate at a time, so that a scan's memory does not
// grow with its number of files.
#pragma once

#include <cstdint>
#include <string>

#include "model/candidate.h"

namespace vorn::scan {

class CandidateSource {
  public:
    virtual ~CandidateSource() = default;

    // The next candidate; false when there are no more.
    virtual bool Next(Candidate& out) = 0;
    // Links, junctions and reparse points passed over instead of followed.
    virtual uint64_t LinksSkipped() const { return 0; }
    // True when the source could not give every candidate it should have
    // (a list not read to its end), with why.
    virtual bool Failed(std::string& message) const { return false; }
    // True when Next never waits (candidates already in memory, such as a
    // service's one private file): the run then reads the source itself,
    // without a thread of its own for it.
    virtual bool NeverWaits() const { return false; }
};

}  // namespace vorn::scan
