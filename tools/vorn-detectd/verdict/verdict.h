// What a record of the scan says to a client of clamd's protocol: the names
// of its findings, or that it is clean, or why it could not be examined. A
// file that was not wholly examined, and in which nothing was found, is an
// error, never clean.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/outcome.h"

namespace vorn::detectd {

// One name per finding, in the order a reply that names one picks from:
// the order of the bits (ext 1, icon 2, ep 4, bind 8, name 16).
struct FindingName {
    int32_t bit;
    const char* name;
};
extern const FindingName kFindingNames[5];

struct Verdict {
    enum class Kind : uint8_t { kClean, kFound, kError };
    Kind kind = Kind::kError;
    std::vector<std::string> names;  // kFound: every finding's name, in order
    std::string reason;              // kError: the reason's code
};

// clamd's AlertExceedsMax and AlertEncrypted: what was not examined because
// it passed a limit, or because its bytes are encrypted, is found under a
// `Heuristics.` name, so that a gateway that quarantines what is found holds
// it (rspamd turns these names into its fail and encrypted symbols). Off,
// both are errors. Other errors stay errors.
//
// The service's own VornAlertNotExamined does the same for every other
// reason a file could not be examined whole (a worker that died over it, a
// damaged container, ...) but a file that is not there: it is found as
// `Heuristics.Vorn.NotExamined.` and the reason (WorkerFailed, Damaged,
// ...), for a gateway that reads no ERROR reply (rspamd 3.4).
struct Alerts {
    bool exceedsMax = false;
    bool encrypted = false;
    bool notExamined = false;
};

// What a member's record adds: which limit it passed (for reason kLimit:
// "depth", "members", ...) and the format of the container holding it.
struct MemberOf {
    std::string_view limit;
    std::string_view format;
};

// The names, for the README's table: a limit's as the scanner names it, and
// an encrypted member's by its container's format ("" for any other).
struct HeuristicName {
    const char* what;
    const char* name;
};
extern const HeuristicName kLimitNames[8];
extern const HeuristicName kEncryptedNames[4];

Verdict VerdictOf(const scan::Outcome& outcome, const Alerts& alerts = {},
                  const MemberOf& member = {});

// "Heuristics.Vorn.NotExamined.WorkerFailed" for "worker-failed".
std::string NotExaminedName(std::string_view reasonCode);

}  // namespace vorn::detectd
