/*
 * Formats a log line straight into the caller's buffer. Each helper writes at the given position
 * and returns the one after its output, so FormatLogLine is a chain of them. None checks for room:
 * the caller must size the buffer with MaxLogLineSize first, and any change to the format must
 * keep that bound true.
 */
#include "log_line.h"

#include <cstring>

#include "log_level.h"
#include "utf8.h"

namespace vobrin {

namespace {

// "YYYY-MM-DD hh:mm:ss.mmm [", "] ", "L-2147483648", " ", ": ", "\n".
constexpr size_t kMaxFixedBytes = 23 + 2 + 10 + 2 + 12 + 1 + 2 + 1;

// `value`'s lowest `digits` decimal digits.
char* PutDigits(char* out, unsigned value, int digits) {
    // Fills from the right, so short values get leading zeros: 7 in three digits is "007".
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

char* PutText(char* out, const char* text) {
    const size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    return out + size;
}

char* PutNumber(char* out, uint32_t value) {
    // Ten digits hold the largest value, 4294967295. They come out lowest first and are copied
    // back in reverse; the do loop makes 0 print as "0".
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

char* PutTime(char* out, const LocalTime& time) {
    out = PutDigits(out, time.year, 4);
    *out++ = '-';
    out = PutDigits(out, time.month, 2);
    *out++ = '-';
    out = PutDigits(out, time.day, 2);
    *out++ = ' ';
    out = PutDigits(out, time.hour, 2);
    *out++ = ':';
    out = PutDigits(out, time.minute, 2);
    *out++ = ':';
    out = PutDigits(out, time.second, 2);
    *out++ = '.';
    return PutDigits(out, time.millisecond, 3);
}

char* PutLevel(char* out, int32_t level) {
    if (const char* named = vorn::text::NamedLevel(level)) {
        return PutText(out, named);
    }
    *out++ = 'L';
    // Level -3 becomes "L-3".
    if (level < 0) {
        *out++ = '-';
    }
    // The magnitude, taken without overflow for INT32_MIN.
    return PutNumber(out,
                     level < 0 ? 0u - static_cast<uint32_t>(level) : static_cast<uint32_t>(level));
}

// One line in the file per call, whatever the text holds: each line break
// (one unit) becomes two bytes, within the bound of three per unit.
char* PutEscaped(char* out, std::u16string_view text) {
    // Marks the start of the run not yet written. Converting whole runs between breaks keeps
    // surrogate pairs together.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            out = vorn::text::Utf16ToUtf8(text.substr(start, i - start), out);
            *out++ = '\\';
            *out++ = text[i] == u'\n' ? 'n' : 'r';
            start = i + 1;
        }
    }
    return vorn::text::Utf16ToUtf8(text.substr(start), out);
}

}  // namespace

// Removes one "\n" or "\r\n" at most: a second break before it stays, as does a final "\r" alone.
std::u16string_view WithoutFinalLineBreak(std::u16string_view text) {
    if (!text.empty() && text.back() == u'\n') {
        text.remove_suffix(1);
        if (!text.empty() && text.back() == u'\r') {
            text.remove_suffix(1);
        }
    }
    return text;
}

size_t MaxLogLineSize(const LogLine& line) {
    // The fixed part is 53 bytes, so a module of 4 units and a text of 10 give 53 + 3 * 14 = 95.
    return kMaxFixedBytes + vorn::text::kMaxUtf8PerUnit * (line.module.size() + line.text.size());
}

size_t FormatLogLine(const LogLine& line, char* out) {
    char* const start = out;
    out = PutTime(out, line.time);
    out = PutText(out, " [");
    out = PutNumber(out, line.threadId);
    out = PutText(out, "] ");
    out = PutLevel(out, line.level);
    *out++ = ' ';
    out = PutEscaped(out, line.module);
    out = PutText(out, ": ");
    out = PutEscaped(out, line.text);
    *out++ = '\n';
    return static_cast<size_t>(out - start);
}

}  // namespace vobrin
