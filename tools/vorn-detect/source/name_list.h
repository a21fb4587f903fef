// The names of a --files-from list, read one at a time: each ends with a line
// break (a CR before it is dropped) or, with --null, with a NUL byte. Empty
// entries are skipped. A UTF-8 byte-order mark at the start is dropped. A
// list in UTF-16 is read, its names given in UTF-8: one that starts with
// UTF-16's byte-order mark (little- or big-endian), and a list of lines
// without the mark whose first line holds NUL bytes, every one of them in
// the same place of its pair (as each ASCII character's high byte), in half
// its pairs or more. A list
// of lines with NUL bytes elsewhere is refused (Failed says so), as is
// UTF-16 that is not whole (an odd byte at the end, a lone surrogate).
// Without the mark a NUL-separated list is always bytes: there NUL bytes
// tell nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vorn::scan {

class NameList {
  public:
    // `source` is "-" for standard input, else a file's name (as given).
    NameList(std::FILE* stream, bool ownsStream, char delimiter, std::string source);
    ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    // No system takes a longer name; the rest of a longer one is not kept.
    static constexpr size_t kLongestName = 32 * 1024;

    // The next name; false at the end of the list or when reading failed. A
    // name longer than kLongestName comes back cut there, with `cut` set.
    bool Next(std::string& name, bool& cut);
    // True, with the system's words, when reading stopped on an error.
    bool Failed(std::string& message) const;
    const std::string& Source() const { return m_source; }

  private:
    enum class Text : uint8_t { kBytes, kUtf16Le, kUtf16Be };

    // Looks at the list's first bytes for a byte-order mark or UTF-16's NUL
    // bytes; false when the list is refused.
    bool ReadStart();
    // Without a mark, in a list of lines: the first line (up to a bound),
    // which tells UTF-16 by its NUL bytes.
    bool LookAtFirstLine();
    // The list's next byte: those ReadStart looked at first, then the
    // stream's.
    int RawByte();
    // The next byte of the names: the list's own, or the UTF-8 of its
    // UTF-16; EOF at the end or once the text is found broken.
    int GetByte();
    // Reads the next UTF-16 character into m_pending as UTF-8; false at
    // the end or on broken text (m_failed then says so).
    bool DecodeNext();
    void Refuse(std::string message);

    std::FILE* m_stream;
    bool m_started = false;
    Text m_text = Text::kBytes;
    // Bytes read ahead by ReadStart, not yet taken.
    std::string m_raw;
    size_t m_rawAt = 0;
    // Bytes of names not yet taken: the list's own, or decoded.
    std::string m_pending;
    size_t m_pendingAt = 0;
    uint64_t m_offset = 0;  // of the next raw byte, for the messages
    bool m_ownsStream;
    char m_delimiter;
    std::string m_source;
    bool m_failed = false;
    std::string m_message;
};

}  // namespace vorn::scan
