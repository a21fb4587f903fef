// The list of icons that deceive: "pim\iconlist.dat" beside the icon module.
//
// Plain text, one icon a line: the fingerprint as 16 hexadecimal digits
// (either case), then at least one space or tab, then a label that runs to
// the end of the line (it may hold spaces). Leading and trailing spaces and
// tabs, a CR before the LF, blank lines and lines whose first other
// character is '#' are ignored; so is any line that does not have this form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::icon {

struct IconListEntry {
    uint64_t fingerprint = 0;
    std::string label;
};

class IconList {
  public:
    static IconList Parse(std::string_view text);

    const std::vector<IconListEntry>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }
    // Lines that were neither entries, comments nor blank.
    size_t RejectedLines() const { return m_rejected; }

    // Does `fingerprint` lie within kMatchDistance of a listed one?
    bool Matches(uint64_t fingerprint) const;

  private:
    std::vector<IconListEntry> m_entries;
    size_t m_rejected = 0;
};

// The line of the list for a fingerprint: 16 lower-case hexadecimal digits,
// a space, the label and LF.
std::string FormatIconListLine(uint64_t fingerprint, std::string_view label);

}  // namespace vorn::icon
