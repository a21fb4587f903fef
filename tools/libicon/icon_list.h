// The list of icons that deceive: "pim\iconlist.dat" beside the icon module.
//
// Plain text. The first line that is neither blank nor a comment states the
// fingerprint scheme, "fingerprint-scheme 2"; then one icon image a line:
// its fingerprint as 48 hexadecimal digits (either case: the 16 of `signs`,
// of `strong`, then of `colour`, each most significant first), at least one
// space or tab, and a label that runs to the end of the line (it may hold
// spaces). Leading and trailing spaces and tabs, a CR before the LF, blank
// lines, lines whose first other character is '#' and the scheme line
// again (as lists printed one after another repeat it) are ignored; so is
// any other line that does not have this form. One icon usually has a line
// for each of its images.
//
// A list whose first line is not a scheme line predates the statement: its
// entries are scheme 1 (16 digits, a grey DCT hash of the largest image),
// which this scheme cannot be compared with. Such a list, and one of any
// other scheme, is refused as a whole: it matches nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fingerprint.h"

namespace vorn::icon {

struct IconListEntry {
    Fingerprint fingerprint;
    std::string label;
};

// The entry of a list that an image matched, and how near: the shape
// distance (ShapeDistance) between the image and the entry, which is what a
// match compares with kShapeMatchDistance; 0 to kShapeMatchDistance.
struct IconMatch {
    size_t entry = 0;  // its index in Entries()
    int distance = 0;
};

class IconList {
  public:
    static IconList Parse(std::string_view text);

    // The scheme the list states (1 for a list that states none, 0 for one
    // without any line but blanks and comments).
    uint32_t Scheme() const { return m_scheme; }
    // Is it a list of a scheme other than kFingerprintScheme?
    bool Refused() const { return m_scheme != 0 && m_scheme != kFingerprintScheme; }

    const std::vector<IconListEntry>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }
    // Lines after the scheme line that were neither entries, comments nor
    // blank.
    size_t RejectedLines() const { return m_rejected; }

    // Does `probe` match a listed fingerprint?
    bool Matches(const Probe& probe) const;
    // Does the fingerprint of the image whose cells these are (CellsOf)?
    // Its shape is worked out only when a listed colour is near enough.
    bool Matches(const Cells& cells) const;
    // The same, telling the first entry in the list's order that it matches
    // (not the nearest: the entries after it are not looked at).
    // `colourBound` as MatchesInShape takes it.
    std::optional<IconMatch> FirstMatch(const Cells& cells,
                                        int colourBound = kColourMatchDistance) const;
    // The first match of the image's relit probes (RelitProbesOf), in their
    // order and each in the list's order.
    std::optional<IconMatch> FirstRelitMatch(const Cells& cells) const;
    // The same two from the cells' LowFrequenciesOf already worked out, so
    // that an image compared both ways has its frequencies summed once.
    std::optional<IconMatch> FirstMatch(const Cells& cells, const CellFrequencies& frequencies,
                                        int colourBound) const;
    std::optional<IconMatch> FirstRelitMatch(const Cells& cells,
                                             const CellFrequencies& frequencies) const;

  private:
    std::vector<IconListEntry> m_entries;
    size_t m_rejected = 0;
    uint32_t m_scheme = 0;
};

// The list's first line, "fingerprint-scheme 2" and LF.
std::string FormatIconListHeader();
// The line of the list for a fingerprint: 48 lower-case hexadecimal digits,
// a space, the label and LF.
std::string FormatIconListLine(const Fingerprint& fingerprint, std::string_view label);

}  // namespace vorn::icon
