#include "run/spread_merge.h"

#include <algorithm>
#include <memory>
#include <string>

namespace vorn::scan {

namespace {

// Two parts that stop at the same limit or damage say so in words of their
// own (libarchive's differ as it reads a member or passes over it).
bool SaySame(const ContainerMember& a, const ContainerMember& b) {
    return a.outcome.reason == b.outcome.reason && a.limit == b.limit;
}

// A part that passes over a member whose bytes are damaged finds the next
// header missing, where the member's own part has said that member is
// damaged: the same damage, said once, by the member.
bool DamageOfTheMemberBefore(const ContainerMember& rest,
                             const std::vector<ContainerMember>& members) {
    return rest.outcome.reason == Reason::kDamaged && rest.place > 0 &&
           std::any_of(members.begin(), members.end(), [&](const ContainerMember& member) {
               return member.place + 1 == rest.place && member.outcome.reason == Reason::kDamaged;
           });
}

}  // namespace

void MergeParts(Outcome& outcome, std::vector<Outcome>& parts) {
    auto report = std::make_shared<ContainerReport>();
    std::vector<ContainerMember> members;
    std::vector<ContainerMember> rests;
    for (size_t index = 0; index < parts.size(); ++index) {
        Outcome& part = parts[index];
        if (part.container) {
            ContainerReport& read = *part.container;
            if (report->format.empty()) {
                report->format = read.format;
            }
            report->examined += read.examined;
            report->flagged += read.flagged;
            report->notExamined += read.notExamined;
            for (ContainerMember& member : read.members) {
                (member.rest ? rests : members).push_back(std::move(member));
            }
            // Written to while its part was read (natively): the record of
            // the whole says so.
            if (part.reason == Reason::kChanged && outcome.reason == Reason::kNone) {
                outcome.reason = part.reason;
                outcome.message = part.message;
            }
            continue;
        }
        // Nothing of its part was read: one record for its members (as
        // for a container whose worker failed, the rest).
        ContainerMember rest;
        rest.rest = true;
        rest.place = index;
        rest.outcome = std::move(part);
        rest.outcome.examined = false;
        rest.outcome.bits = 0;
        if (rest.outcome.reason == Reason::kNone) {
            rest.outcome.reason = Reason::kDamaged;
            rest.outcome.message = "its members could not be read";
        }
        const size_t count = parts.size();
        rest.outcome.message =
            "one of the " + std::to_string(count) + " parts of its members (places " +
            std::to_string(index + 1) + ", " + std::to_string(index + 1 + count) + ", " +
            std::to_string(index + 1 + 2 * count) + ", ...): " + rest.outcome.message;
        ++report->notExamined;
        rests.push_back(std::move(rest));
    }
    const auto byPlace = [](const ContainerMember& a, const ContainerMember& b) {
        return a.place < b.place;
    };
    std::stable_sort(members.begin(), members.end(), byPlace);
    std::stable_sort(rests.begin(), rests.end(), byPlace);
    report->members = std::move(members);
    const size_t firstRest = report->members.size();
    for (ContainerMember& rest : rests) {
        const auto said = [&](const ContainerMember& kept) { return SaySame(kept, rest); };
        if (DamageOfTheMemberBefore(rest, report->members) ||
            std::any_of(report->members.begin() + static_cast<std::ptrdiff_t>(firstRest),
                        report->members.end(), said)) {
            --report->notExamined;
            continue;
        }
        report->members.push_back(std::move(rest));
    }
    outcome.container = std::move(report);
}

}  // namespace vorn::scan
