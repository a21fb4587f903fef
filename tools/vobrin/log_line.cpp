#include "log_line.h"

namespace vobrin {

namespace {

// `value` in exactly `digits` decimal digits (the lowest ones).
void AppendDigits(std::string& out, unsigned value, int digits) {
    char text[10];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(text, static_cast<size_t>(digits));
}

void AppendTime(std::string& out, const LocalTime& time) {
    AppendDigits(out, time.year, 4);
    out += '-';
    AppendDigits(out, time.month, 2);
    out += '-';
    AppendDigits(out, time.day, 2);
    out += ' ';
    AppendDigits(out, time.hour, 2);
    out += ':';
    AppendDigits(out, time.minute, 2);
    out += ':';
    AppendDigits(out, time.second, 2);
    out += '.';
    AppendDigits(out, time.millisecond, 3);
}

void AppendLevel(std::string& out, int32_t level) {
    switch (level) {
        case 2:
            out += "INFO";
            return;
        case 5:
            out += "ERROR";
            return;
        default:
            out += 'L';
            out += std::to_string(level);
    }
}

// One line in the file per call, whatever the text holds.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else {
            out += ch;
        }
    }
}

}  // namespace

void AppendLogLine(std::string& out, const LocalTime& time, uint32_t threadId, int32_t level,
                   std::string_view module, std::string_view text) {
    out.reserve(out.size() + 48 + module.size() + text.size());
    AppendTime(out, time);
    out += " [";
    out += std::to_string(threadId);
    out += "] ";
    AppendLevel(out, level);
    out += ' ';
    AppendEscaped(out, module);
    out += ": ";
    AppendEscaped(out, text);
    out += '\n';
}

void DropFinalLineBreak(std::string& text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
}

}  // namespace vobrin
