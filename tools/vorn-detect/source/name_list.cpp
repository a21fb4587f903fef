#include "source/name_list.h"

#include <cerrno>
#include <cstring>

#include "system/text.h"

namespace vorn::scan {

namespace {

// How far the first line of a list is looked at for UTF-16's NUL bytes.
constexpr size_t kFirstLineLook = 512;

constexpr const char* kConvert = "save it as UTF-8, or convert it: iconv -f UTF-16 -t UTF-8";

}  // namespace

NameList::NameList(std::FILE* stream, bool ownsStream, char delimiter, std::string source)
    : m_stream(stream),
      m_ownsStream(ownsStream),
      m_delimiter(delimiter),
      m_source(std::move(source)) {}

NameList::~NameList() {
    if (m_ownsStream && m_stream != nullptr) {
        std::fclose(m_stream);
    }
}

void NameList::Refuse(std::string message) {
    m_failed = true;
    m_message = std::move(message);
}

int NameList::RawByte() {
    int ch = EOF;
    if (m_rawAt < m_raw.size()) {
        ch = static_cast<unsigned char>(m_raw[m_rawAt++]);
    } else {
        ch = std::getc(m_stream);
    }
    if (ch != EOF) {
        ++m_offset;
    }
    return ch;
}

bool NameList::ReadStart() {
    // A byte-order mark some editors put first: UTF-8's is dropped (it
    // would be part of the first name); UTF-16's says how to read the rest.
    m_started = true;
    const int first = std::getc(m_stream);
    if (first == EOF) {
        return true;
    }
    m_raw = static_cast<char>(first);
    if (first == 0xEF || first == 0xFF || first == 0xFE) {
        const int second = std::getc(m_stream);
        if (second != EOF) {
            m_raw += static_cast<char>(second);
        }
        if (first == 0xFF && second == 0xFE) {
            m_text = Text::kUtf16Le;
        } else if (first == 0xFE && second == 0xFF) {
            m_text = Text::kUtf16Be;
        } else if (first == 0xEF && second == 0xBB) {
            const int third = std::getc(m_stream);
            if (third == 0xBF) {
                m_raw.clear();
                return m_delimiter != '\n' || LookAtFirstLine();
            }
            if (third != EOF) {
                m_raw += static_cast<char>(third);
            }
        }
        if (m_text != Text::kBytes) {
            m_raw.clear();
            m_offset = 2;
            return true;
        }
    }
    return m_delimiter != '\n' || LookAtFirstLine();
}

bool NameList::LookAtFirstLine() {
    // A name holds no NUL byte: in a list of lines NUL bytes are UTF-16's
    // (each ASCII character's high byte, after it in little-endian order,
    // before it in big-endian), or the list is no list of names (most often
    // one of names separated by NUL bytes, without --null).
    int ch = 0;
    while (m_raw.size() < kFirstLineLook && m_raw.find('\n') == std::string::npos &&
           (ch = std::getc(m_stream)) != EOF) {
        m_raw += static_cast<char>(ch);
    }
    size_t even = 0;
    size_t odd = 0;
    for (size_t at = 0; at < m_raw.size(); ++at) {
        if (m_raw[at] == '\0') {
            ++(at % 2 == 0 ? even : odd);
        }
    }
    if (even == 0 && odd == 0) {
        return true;
    }
    // UTF-16 of names mostly in Latin letters holds a NUL in half its pairs
    // or more; names separated by NUL bytes, one at the end of each.
    const size_t pairs = m_raw.size() / 2;
    if ((even != 0 && odd != 0) || (even + odd) * 2 < pairs) {
        Refuse(
            "the list holds NUL bytes, which no name does (names separated by NUL bytes need "
            "--null; for UTF-16 text, " +
            std::string(kConvert) + ")");
        return false;
    }
    m_text = odd != 0 ? Text::kUtf16Le : Text::kUtf16Be;
    // The high byte of a little-endian line break comes after it.
    if (m_text == Text::kUtf16Le && m_raw.size() % 2 != 0 && (ch = std::getc(m_stream)) != EOF) {
        m_raw += static_cast<char>(ch);
    }
    return true;
}

bool NameList::DecodeNext() {
    const uint64_t start = m_offset;
    // A code unit: false at the end, with `half` set when one byte was left.
    bool half = false;
    const auto unit = [&](uint32_t& value) {
        const int a = RawByte();
        if (a == EOF) {
            return false;
        }
        const int b = RawByte();
        if (b == EOF) {
            half = true;
            return false;
        }
        value = m_text == Text::kUtf16Le ? static_cast<uint32_t>(a | (b << 8))
                                         : static_cast<uint32_t>((a << 8) | b);
        return true;
    };
    const auto broken = [&](const char* what) {
        if (!std::ferror(m_stream)) {
            Refuse("the list is UTF-16 text " + std::string(what) + " at byte " +
                   std::to_string(start) + "; " + kConvert);
        }
        return false;
    };
    uint32_t code = 0;
    if (!unit(code)) {
        return half ? broken("that ends in the middle of a character") : false;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        return broken("with a lone low surrogate");
    }
    std::u16string character(1, static_cast<char16_t>(code));
    if (code >= 0xD800 && code <= 0xDBFF) {
        uint32_t low = 0;
        if (!unit(low) || low < 0xDC00 || low > 0xDFFF) {
            return broken("with a lone high surrogate");
        }
        character += static_cast<char16_t>(low);
    }
    m_pending = Utf16ToUtf8(character);
    m_pendingAt = 0;
    return true;
}

int NameList::GetByte() {
    if (m_pendingAt < m_pending.size()) {
        return static_cast<unsigned char>(m_pending[m_pendingAt++]);
    }
    if (m_text == Text::kBytes) {
        return RawByte();
    }
    if (m_failed || !DecodeNext()) {
        return EOF;
    }
    return static_cast<unsigned char>(m_pending[m_pendingAt++]);
}

bool NameList::Next(std::string& name, bool& cut) {
    if (!m_started && !ReadStart()) {
        return false;
    }
    if (m_failed) {
        return false;
    }
    for (;;) {
        name.clear();
        cut = false;
        int ch = 0;
        bool any = false;
        while ((ch = GetByte()) != EOF) {
            any = true;
            if (static_cast<char>(ch) == m_delimiter) {
                break;
            }
            if (name.size() < kLongestName) {
                name += static_cast<char>(ch);
            } else {
                cut = true;
            }
        }
        if (ch == EOF && std::ferror(m_stream)) {
            Refuse(std::strerror(errno));
            return false;
        }
        if (m_failed || !any) {
            return false;
        }
        if (m_delimiter == '\n' && !name.empty() && name.back() == '\r') {
            name.pop_back();
        }
        if (!name.empty()) {
            return true;
        }
        if (ch == EOF) {
            return false;
        }
    }
}

bool NameList::Failed(std::string& message) const {
    if (m_failed) {
        message = m_message;
    }
    return m_failed;
}

}  // namespace vorn::scan
