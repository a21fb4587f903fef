// The records of a container read in parts, put together again.
#pragma once

#include <vector>

#include "model/container.h"
#include "model/outcome.h"

namespace vorn::scan {

// Gives `outcome` (the container's own, from the worker that examined it)
// the members of `parts` (each part's outcome, by its index): the members
// in the container's order, then each part's record of the rest, once where
// several parts say the same (every part reads every header, so damage or
// a limit of the container shows in each). A part whose worker failed or
// that could not read the container gets a record of the rest of its own.
void MergeParts(Outcome& outcome, std::vector<Outcome>& parts);

}  // namespace vorn::scan
