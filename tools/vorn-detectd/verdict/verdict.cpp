#include "verdict/verdict.h"

namespace vorn::detectd {

const FindingName kFindingNames[5] = {
    {1, "Vorn.Disguise.DecoyExtension"}, {2, "Vorn.Disguise.Icon"},
    {4, "Vorn.Disguise.EntryPoint"},     {8, "Vorn.Disguise.BoundImage"},
    {16, "Vorn.Disguise.Name"},
};

// "too-large" is a file past the checks' sizes or too large to map, "timeout"
// a worker past VornWorkerTimeout over one file; the others are the limits of
// containers (ContainerLimits), named after clamd's keys that set them (the
// ratio of a zip bomb has none).
const HeuristicName kLimitNames[8] = {
    {"too-large", "Heuristics.Limits.Exceeded.TooLarge"},
    {"timeout", "Heuristics.Limits.Exceeded.Timeout"},
    {"depth", "Heuristics.Limits.Exceeded.MaxRecursion"},
    {"members", "Heuristics.Limits.Exceeded.MaxFiles"},
    {"member-size", "Heuristics.Limits.Exceeded.MaxFileSize"},
    {"total-size", "Heuristics.Limits.Exceeded.MaxScanSize"},
    {"time", "Heuristics.Limits.Exceeded.MaxScanTime"},
    {"ratio", "Heuristics.Limits.Exceeded.Ratio"},
};

const HeuristicName kEncryptedNames[4] = {
    {"zip", "Heuristics.Encrypted.Zip"},
    {"7z", "Heuristics.Encrypted.7Zip"},
    {"rar", "Heuristics.Encrypted.RAR"},
    {"", "Heuristics.Encrypted.Archive"},
};

namespace {

const char* NameOf(const HeuristicName* table, size_t count, std::string_view what) {
    for (size_t i = 0; i < count; ++i) {
        if (what == table[i].what) {
            return table[i].name;
        }
    }
    return nullptr;
}

// The Heuristics name an alert gives `outcome`, or null.
const char* AlertName(const scan::Outcome& outcome, const Alerts& alerts, const MemberOf& member) {
    if (alerts.exceedsMax) {
        if (outcome.reason == scan::Reason::kTooLarge) {
            return kLimitNames[0].name;
        }
        if (outcome.reason == scan::Reason::kWorkerFailed &&
            outcome.worker.kind == scan::WorkerFailure::Kind::kTimedOut) {
            return kLimitNames[1].name;
        }
        if (outcome.reason == scan::Reason::kLimit) {
            const char* name = NameOf(kLimitNames, 8, member.limit);
            return name != nullptr ? name : "Heuristics.Limits.Exceeded";
        }
    }
    if (alerts.encrypted && outcome.reason == scan::Reason::kEncrypted) {
        // rar5 is rar; a format of no name of its own the last.
        const std::string_view format = member.format == "rar5" ? "rar" : member.format;
        const char* name = NameOf(kEncryptedNames, 3, format);
        return name != nullptr ? name : kEncryptedNames[3].name;
    }
    return nullptr;
}

}  // namespace

std::string NotExaminedName(std::string_view reasonCode) {
    std::string name = "Heuristics.Vorn.NotExamined.";
    bool upper = true;
    for (const char c : reasonCode) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name += upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        upper = false;
    }
    return name;
}

Verdict VerdictOf(const scan::Outcome& outcome, const Alerts& alerts, const MemberOf& member) {
    Verdict verdict;
    if (!outcome.HasVerdict()) {
        if (const char* name = AlertName(outcome, alerts, member)) {
            verdict.kind = Verdict::Kind::kFound;
            verdict.names.emplace_back(name);
            return verdict;
        }
    }
    if (!outcome.HasVerdict() && alerts.notExamined && outcome.reason != scan::Reason::kNotFound) {
        // (A file that is not there holds nothing to quarantine.)
        const scan::Reason reason =
            outcome.reason == scan::Reason::kNone ? scan::Reason::kCheckFailed : outcome.reason;
        verdict.kind = Verdict::Kind::kFound;
        verdict.names.push_back(NotExaminedName(scan::ReasonCode(reason)));
        return verdict;
    }
    if (!outcome.HasVerdict()) {
        // Not examined, or examined only in part with nothing found: which
        // part could not be looked at is the reason.
        const scan::Reason reason =
            outcome.reason == scan::Reason::kNone ? scan::Reason::kCheckFailed : outcome.reason;
        verdict.reason = scan::ReasonCode(reason);
        return verdict;
    }
    for (const FindingName& finding : kFindingNames) {
        if ((outcome.bits & finding.bit) != 0) {
            verdict.names.emplace_back(finding.name);
        }
    }
    if (verdict.names.empty() && outcome.bits != 0) {
        // A bit of no check this service knows: something was found all the same.
        verdict.names.emplace_back("Vorn.Disguise.Unknown");
    }
    verdict.kind = verdict.names.empty() ? Verdict::Kind::kClean : Verdict::Kind::kFound;
    return verdict;
}

}  // namespace vorn::detectd
