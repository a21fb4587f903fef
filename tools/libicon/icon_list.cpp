#include "icon_list.h"

#include "small_buffer.h"

namespace vorn::icon {

namespace {

constexpr size_t kWordDigits = 16;
constexpr size_t kHexDigits = 3 * kWordDigits;
constexpr std::string_view kSchemeWord = "fingerprint-scheme";
// A scheme number has at most this many digits, so it fits 32 bits.
constexpr size_t kMaxSchemeDigits = 9;

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// Each digit moves the earlier ones up four bits, so "1f" gives 0x1f, and 16 digits fill the word
// exactly; more would push the first ones out. On failure `word` keeps what was read so far.
bool ParseWord(std::string_view digits, uint64_t& word) {
    word = 0;
    for (char ch : digits) {
        const int digit = HexValue(ch);
        if (digit < 0) {
            return false;
        }
        word = (word << 4) | static_cast<uint64_t>(digit);
    }
    return true;
}

// An entry from a trimmed, non-empty line that is no comment.
bool ParseEntry(std::string_view line, IconListEntry& entry) {
    // The length is tested first, so the separator and the three 16-digit parts can be read
    // without running past the line; a trimmed line of just 48 digits has no label and fails here.
    if (line.size() <= kHexDigits || !IsBlank(line[kHexDigits])) {
        return false;
    }
    Fingerprint print;
    if (!ParseWord(line.substr(0, kWordDigits), print.signs) ||
        !ParseWord(line.substr(kWordDigits, kWordDigits), print.strong) ||
        !ParseWord(line.substr(2 * kWordDigits, kWordDigits), print.colour) ||
        !IsWellFormed(print)) {
        return false;
    }
    // The line is trimmed, so a label follows the separator.
    entry.fingerprint = print;
    entry.label = std::string(Trim(line.substr(kHexDigits)));
    return true;
}

// The scheme a scheme line states; 0 for a line that is not one.
uint32_t ParseScheme(std::string_view line) {
    if (line.substr(0, kSchemeWord.size()) != kSchemeWord) {
        return 0;
    }
    std::string_view number = line.substr(kSchemeWord.size());
    // A blank must follow the word, so "fingerprint-scheme2" is not a scheme line.
    if (number.empty() || !IsBlank(number.front())) {
        return 0;
    }
    number = Trim(number);
    if (number.empty() || number.size() > kMaxSchemeDigits) {
        return 0;
    }
    uint32_t scheme = 0;
    for (char ch : number) {
        if (ch < '0' || ch > '9') {
            return 0;
        }
        scheme = scheme * 10 + static_cast<uint32_t>(ch - '0');
    }
    return scheme;
}

void AppendWord(std::string& out, uint64_t word) {
    static const char kDigits[] = "0123456789abcdef";
    // `i` runs from 15 down to 0, so the top four bits (shift 60) come out first and leading zeros
    // are kept; ParseEntry depends on this fixed width.
    for (size_t i = kWordDigits; i-- > 0;) {
        out += kDigits[(word >> (4 * i)) & 0xF];
    }
}

}  // namespace

IconList IconList::Parse(std::string_view text) {
    IconList list;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Without a last LF `end` is npos and the rest of the text is taken; otherwise the LF goes
        // with the line, so the loop moves on even at an empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (list.m_scheme == 0) {
            // A list that does not begin by stating its scheme predates
            // schemes: scheme 1. Nothing of a refused list is read further.
            const uint32_t stated = ParseScheme(line);
            list.m_scheme = stated != 0 ? stated : 1;
            if (list.Refused()) {
                return list;
            }
            continue;
        }
        // Lists printed one after the other repeat their scheme line.
        if (ParseScheme(line) == list.m_scheme) {
            continue;
        }
        IconListEntry entry;
        if (ParseEntry(line, entry)) {
            list.m_entries.push_back(std::move(entry));
        } else {
            // A scheme line that states another number lands here too, since it is no entry.
            ++list.m_rejected;
        }
    }
    return list;
}

bool IconList::Matches(const Probe& probe) const {
    for (const IconListEntry& entry : m_entries) {
        if (vorn::icon::Matches(entry.fingerprint, probe)) {
            return true;
        }
    }
    return false;
}

bool IconList::Matches(const Cells& cells) const {
    return FirstMatch(cells).has_value();
}

std::optional<IconMatch> IconList::FirstMatch(const Cells& cells, int colourBound) const {
    if (m_entries.empty()) {
        return std::nullopt;
    }
    return FirstMatch(cells, LowFrequenciesOf(cells), colourBound);
}

std::optional<IconMatch> IconList::FirstMatch(const Cells& cells,
                                              const CellFrequencies& frequencies,
                                              int colourBound) const {
    if (m_entries.empty()) {
        return std::nullopt;
    }
    // The shape first: its distance is a few instructions, the colour's
    // fit of a recolouring some more, and nearly every image of an icon
    // that is no decoy is far in shape from every entry. (With colour
    // first, which spared the DCT for an image of colours far from every
    // entry, a recoloured decoy would pass it.)
    const Probe probe = ProbeOf(cells, frequencies);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Fingerprint& listed = m_entries[i].fingerprint;
        const int distance = ShapeDistance(listed, probe);
        if (MatchesInShape(listed, probe, distance, colourBound)) {
            return IconMatch{i, distance};
        }
    }
    return std::nullopt;
}

std::optional<IconMatch> IconList::FirstRelitMatch(const Cells& cells) const {
    if (m_entries.empty()) {
        return std::nullopt;
    }
    return FirstRelitMatch(cells, LowFrequenciesOf(cells));
}

std::optional<IconMatch> IconList::FirstRelitMatch(const Cells& cells,
                                                   const CellFrequencies& frequencies) const {
    if (m_entries.empty()) {
        return std::nullopt;
    }
    // Relighting moves no chroma: the colours decide first, for every
    // relit probe at once, and the probes are worked out only when some
    // entry's colours match. Most images of icons that are no decoys stop
    // there.
    SmallBuffer<size_t, 64> near(m_entries.size());
    size_t nearCount = 0;
    const uint64_t colour = ColourOf(cells);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (MatchesRelitColour(m_entries[i].fingerprint, colour)) {
            near.Data()[nearCount++] = i;
        }
    }
    if (nearCount == 0) {
        return std::nullopt;
    }
    const RelitProbes relit = RelitProbesOf(cells, frequencies);
    for (size_t p = 0; p < relit.count; ++p) {
        for (size_t n = 0; n < nearCount; ++n) {
            const size_t i = near.Data()[n];
            const int distance = ShapeDistance(m_entries[i].fingerprint, relit.probes[p]);
            if (distance <= kRelitShapeDistance) {
                return IconMatch{i, distance};
            }
        }
    }
    return std::nullopt;
}

std::string FormatIconListHeader() {
    return std::string(kSchemeWord) + " " + std::to_string(kFingerprintScheme) + "\n";
}

std::string FormatIconListLine(const Fingerprint& fingerprint, std::string_view label) {
    std::string line;
    AppendWord(line, fingerprint.signs);
    AppendWord(line, fingerprint.strong);
    AppendWord(line, fingerprint.colour);
    line += ' ';
    line += label;
    line += '\n';
    return line;
}

}  // namespace vorn::icon
