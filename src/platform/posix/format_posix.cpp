#include <climits>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

// Wide formatting with the Microsoft runtime's meaning of the conversions:
// "%s" and "%ls" take a UTF-16 string, "%S" and "%hs" a narrow one whose bytes
// are taken as Latin-1 (the runtime's "C" locale); "%c" takes a UTF-16 unit,
// "%C" and "%hc" a narrow character. Integers take the h, l, ll, I64, I32 and I
// sizes. Floating point, "%n" and any other conversion are not supported: the
// whole call then fails.

namespace vorn::platform {

namespace {

enum Flags : unsigned {
    kLeft = 1,       // '-'
    kPlus = 2,       // '+'
    kSpace = 4,      // ' '
    kAlternate = 8,  // '#'
    kZeroPad = 16,   // '0'
};

enum class Size { kDefault, kShort, kLong, kLongLong, kInt32, kPointer, kWide };

// Counts every unit of the text and writes those that fit, keeping one unit
// for the NUL.
class Output {
  public:
    Output(char16_t* out, size_t capacity) : m_out(out), m_room(capacity > 0 ? capacity - 1 : 0) {}

    void Put(char16_t unit) { Repeat(unit, 1); }

    void Repeat(char16_t unit, int64_t count) {
        for (int64_t i = 0; i < count && m_count < m_room; ++i) {
            m_out[m_count++] = unit;
        }
        if (count > 0) {
            m_total += static_cast<uint64_t>(count);
        }
    }

    void Write(std::u16string_view text) {
        for (char16_t unit : text) {
            Put(unit);
        }
    }

    uint64_t Total() const { return m_total; }
    // Where the written text ends; never beyond the room.
    size_t Written() const { return m_count; }

  private:
    char16_t* m_out;
    size_t m_room;
    size_t m_count = 0;
    uint64_t m_total = 0;
};

struct Directive {
    unsigned flags = 0;
    int width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::kDefault;
};

// The padding, prefix and text of one conversion, in the runtime's order: the
// '0' flag pads between the prefix and the text, for any conversion.
template <typename WriteText>
void Emit(Output& out, const Directive& d, std::u16string_view prefix, int64_t textLength,
          WriteText writeText) {
    const int64_t padding = d.width - textLength - static_cast<int64_t>(prefix.size());
    if ((d.flags & (kLeft | kZeroPad)) == 0) {
        out.Repeat(u' ', padding);
    }
    out.Write(prefix);
    if ((d.flags & kZeroPad) != 0 && (d.flags & kLeft) == 0) {
        out.Repeat(u'0', padding);
    }
    writeText();
    if ((d.flags & kLeft) != 0) {
        out.Repeat(u' ', padding);
    }
}

bool ReadSigned(Size size, va_list* args, int64_t& value) {
    switch (size) {
        case Size::kDefault:
        case Size::kInt32:
            value = va_arg(*args, int);
            return true;
        case Size::kShort:
            value = static_cast<short>(va_arg(*args, int));
            return true;
        case Size::kLong:
            value = va_arg(*args, long);
            return true;
        case Size::kLongLong:
            value = va_arg(*args, long long);
            return true;
        case Size::kPointer:
            value = va_arg(*args, intptr_t);
            return true;
        case Size::kWide:
            break;
    }
    return false;
}

bool ReadUnsigned(Size size, va_list* args, uint64_t& value) {
    switch (size) {
        case Size::kDefault:
        case Size::kInt32:
            value = va_arg(*args, unsigned int);
            return true;
        case Size::kShort:
            value = static_cast<unsigned short>(va_arg(*args, unsigned int));
            return true;
        case Size::kLong:
            value = va_arg(*args, unsigned long);
            return true;
        case Size::kLongLong:
            value = va_arg(*args, unsigned long long);
            return true;
        case Size::kPointer:
            value = va_arg(*args, uintptr_t);
            return true;
        case Size::kWide:
            break;
    }
    return false;
}

bool FormatInteger(Output& out, Directive d, char16_t conversion, va_list* args) {
    uint64_t magnitude = 0;
    bool negative = false;
    unsigned radix = 10;
    bool upper = false;
    char16_t prefix[2] = {};
    size_t prefixLength = 0;

    if (conversion == u'd' || conversion == u'i') {
        int64_t value = 0;
        if (!ReadSigned(d.size, args, value)) {
            return false;
        }
        negative = value < 0;
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    } else if (conversion == u'p') {
        if (d.size != Size::kDefault) {
            return false;
        }
        magnitude = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
        // As many digits as a pointer has, in capitals.
        d.precision = static_cast<int>(2 * sizeof(void*));
        radix = 16;
        upper = true;
    } else {
        if (!ReadUnsigned(d.size, args, magnitude)) {
            return false;
        }
        radix = conversion == u'o' ? 8 : conversion == u'u' ? 10 : 16;
        upper = conversion == u'X';
    }

    // A precision turns the '0' flag off; the default precision is 1.
    if (d.precision < 0) {
        d.precision = 1;
    } else {
        d.flags &= ~static_cast<unsigned>(kZeroPad);
    }

    char16_t digits[24];
    size_t digitCount = 0;
    for (uint64_t rest = magnitude; rest != 0; rest /= radix) {
        const unsigned digit = static_cast<unsigned>(rest % radix);
        digits[digitCount++] =
            static_cast<char16_t>(digit < 10 ? u'0' + digit : (upper ? u'A' : u'a') + (digit - 10));
    }
    const int64_t count = static_cast<int64_t>(digitCount);
    int64_t zeros = d.precision > count ? d.precision - count : 0;
    // '#' with 'o': the text starts with a 0.
    if (conversion == u'o' && (d.flags & kAlternate) != 0 && zeros == 0) {
        zeros = 1;
    }

    if (conversion == u'd' || conversion == u'i') {
        if (negative) {
            prefix[prefixLength++] = u'-';
        } else if ((d.flags & kPlus) != 0) {
            prefix[prefixLength++] = u'+';
        } else if ((d.flags & kSpace) != 0) {
            prefix[prefixLength++] = u' ';
        }
    } else if (radix == 16 && (d.flags & kAlternate) != 0 && magnitude != 0) {
        prefix[prefixLength++] = u'0';
        prefix[prefixLength++] = upper ? u'X' : u'x';
    }

    Emit(out, d, std::u16string_view(prefix, prefixLength), zeros + count, [&] {
        out.Repeat(u'0', zeros);
        for (size_t i = digitCount; i > 0; --i) {
            out.Put(digits[i - 1]);
        }
    });
    return true;
}

// Units of a string up to its NUL, or up to the precision when one is given.
template <typename Unit>
int64_t StringLength(const Unit* text, int precision) {
    int64_t length = 0;
    while ((precision < 0 || length < precision) && text[length] != 0) {
        ++length;
    }
    return length;
}

bool FormatString(Output& out, const Directive& d, char16_t conversion, va_list* args) {
    // 's' is wide unless 'h' says narrow; 'S' is narrow unless 'l' or 'w' say wide.
    bool wide = conversion == u's';
    if (d.size == Size::kShort) {
        wide = false;
    } else if (d.size == Size::kLong || d.size == Size::kWide) {
        wide = true;
    } else if (d.size != Size::kDefault) {
        return false;
    }
    if (wide) {
        const char16_t* text = va_arg(*args, const char16_t*);
        if (text == nullptr) {
            text = u"(null)";
        }
        const int64_t length = StringLength(text, d.precision);
        Emit(out, d, {}, length,
             [&] { out.Write(std::u16string_view(text, static_cast<size_t>(length))); });
    } else {
        const char* text = va_arg(*args, const char*);
        if (text == nullptr) {
            text = "(null)";
        }
        const int64_t length = StringLength(text, d.precision);
        Emit(out, d, {}, length, [&] {
            for (int64_t i = 0; i < length; ++i) {
                out.Put(static_cast<unsigned char>(text[i]));
            }
        });
    }
    return true;
}

bool FormatCharacter(Output& out, const Directive& d, char16_t conversion, va_list* args) {
    bool wide = conversion == u'c';
    if (d.size == Size::kShort) {
        wide = false;
    } else if (d.size == Size::kLong || d.size == Size::kWide) {
        wide = true;
    } else if (d.size != Size::kDefault) {
        return false;
    }
    const unsigned value = static_cast<unsigned>(va_arg(*args, int));
    // A narrow character is its low byte, a wide one its low 16 bits.
    const char16_t unit = static_cast<char16_t>(wide ? value & 0xFFFFu : value & 0xFFu);
    Emit(out, d, {}, 1, [&] { out.Put(unit); });
    return true;
}

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// Digits of a width or precision; false when the number passes INT_MAX.
bool ReadNumber(const char16_t*& p, int& value) {
    int64_t number = 0;
    for (; IsDigit(*p); ++p) {
        number = number * 10 + (*p - u'0');
        if (number > INT_MAX) {
            return false;
        }
    }
    value = static_cast<int>(number);
    return true;
}

// Reads one directive after its '%' and formats it; false when it is not one
// the runtime knows.
bool FormatDirective(Output& out, const char16_t*& p, va_list* args) {
    Directive d;
    for (;; ++p) {
        if (*p == u'-') {
            d.flags |= kLeft;
        } else if (*p == u'+') {
            d.flags |= kPlus;
        } else if (*p == u' ') {
            d.flags |= kSpace;
        } else if (*p == u'#') {
            d.flags |= kAlternate;
        } else if (*p == u'0') {
            d.flags |= kZeroPad;
        } else {
            break;
        }
    }

    if (*p == u'*') {
        ++p;
        const int width = va_arg(*args, int);
        // A negative width from the arguments means '-' and its magnitude.
        if (width < 0) {
            d.flags |= kLeft;
            if (width == INT_MIN) {
                return false;
            }
        }
        d.width = width < 0 ? -width : width;
    } else if (!ReadNumber(p, d.width)) {
        return false;
    }

    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            const int precision = va_arg(*args, int);
            d.precision = precision < 0 ? -1 : precision;
        } else if (!ReadNumber(p, d.precision)) {
            return false;
        }
    }

    if (*p == u'h') {
        d.size = Size::kShort;
        ++p;
    } else if (*p == u'l') {
        ++p;
        d.size = Size::kLong;
        if (*p == u'l') {
            d.size = Size::kLongLong;
            ++p;
        }
    } else if (*p == u'w') {
        d.size = Size::kWide;
        ++p;
    } else if (*p == u'I') {
        ++p;
        if (p[0] == u'6' && p[1] == u'4') {
            d.size = Size::kLongLong;
            p += 2;
        } else if (p[0] == u'3' && p[1] == u'2') {
            d.size = Size::kInt32;
            p += 2;
        } else {
            d.size = Size::kPointer;
        }
    }

    const char16_t conversion = *p;
    if (conversion == u'\0') {
        return false;
    }
    ++p;
    switch (conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X':
        case u'p':
            return FormatInteger(out, d, conversion, args);
        case u's':
        case u'S':
            return FormatString(out, d, conversion, args);
        case u'c':
        case u'C':
            return FormatCharacter(out, d, conversion, args);
        default:
            return false;
    }
}

int Format(Output& out, const char16_t* format, va_list* args) {
    const char16_t* p = format;
    while (*p != u'\0') {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        if (!FormatDirective(out, p, args) || out.Total() > INT_MAX) {
            return -1;
        }
    }
    return out.Total() > INT_MAX ? -1 : static_cast<int>(out.Total());
}

}  // namespace

int FormattedLength(const char16_t* format, va_list args) {
    if (format == nullptr) {
        return -1;
    }
    Output out(nullptr, 0);
    va_list copy;
    va_copy(copy, args);
    const int length = Format(out, format, &copy);
    va_end(copy);
    return length;
}

int FormatInto(char16_t* out, size_t capacity, const char16_t* format, va_list args) {
    if (out == nullptr || capacity == 0) {
        return -1;
    }
    out[0] = u'\0';
    if (format == nullptr) {
        return -1;
    }
    Output text(out, capacity);
    va_list copy;
    va_copy(copy, args);
    const int length = Format(text, format, &copy);
    va_end(copy);
    out[text.Written()] = u'\0';
    // A text that does not fit is cut at the room, NUL-terminated, and fails.
    if (length < 0 || text.Total() > text.Written()) {
        return -1;
    }
    return length;
}

}  // namespace vorn::platform
