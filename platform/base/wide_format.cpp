/*
 * Formats printf-style text into a caller's WCHAR buffer by one of three routes: a lone %d, plain
 * formats written straight into the buffer, and everything else built in a string through the C
 * library. The entry points check the arguments and pick the route, and the routes rely on those
 * checks. All three keep one contract: the text is terminated within count units, and the result
 * is its length without the terminator, or -1 when it was cut.
 */
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text_convert.h"
#include "wctext.h"

namespace {

// One conversion of a format: flags, width and precision as 8-bit text for
// the C library, plus what the length modifiers asked for.
struct Conversion {
    std::string flags;
    // -1 means the format gave none, which keeps an explicit precision of 0 apart from no
    // precision.
    int width = -1;
    int precision = -1;
    int shortness = 0; // h, hh
    int longness = 0;  // l, ll, I64
    char type = 0;
};

// Appends the first length units of body, filled with spaces to the width: "abc" in width 5 gets
// two spaces, before it or, with the '-' flag, after it. A text longer than the width is not cut.
void Pad(std::u16string& out, std::size_t length, const Conversion& spec, std::u16string_view body)
{
    bool left = spec.flags.find('-') != std::string::npos;
    std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    std::size_t fill = width > length ? width - length : 0;
    if (!left)
        out.append(fill, u' ');
    out.append(body.substr(0, length));
    if (left)
        out.append(fill, u' ');
}

void AppendNarrow(std::u16string& out, const char* text)
{
    out += ce::ToUtf16(text);
}

// Rebuilds the conversion for snprintf: flags "-", width 8, precision 3, length "ll" and type 'd'
// give "%-8.3lld". A negative precision is left out, which in C means the same as none.
std::string NarrowSpec(const Conversion& spec, const char* length, char type)
{
    std::string narrow = "%" + spec.flags;
    if (spec.width >= 0)
        narrow += std::to_string(spec.width);
    if (spec.precision >= 0)
        narrow += "." + std::to_string(spec.precision);
    narrow += length;
    narrow += type;
    return narrow;
}

// The forms a refresh writes for every row: text and plain %d, %u, %s
// (and %ld, %lu, %ls, which are the same on the platform), with no flags,
// width or precision. They are written straight into the caller's buffer.
bool IsPlainFormat(const WCHAR* format)
{
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'l')
            ++p;
        // A format that ends right after '%' or 'l' is refused here, before the loop could step
        // past its terminator. The look at p[-1] keeps "%l%" out, leaving it to the general path.
        if (*p != u'd' && *p != u'u' && *p != u's' && !(*p == u'%' && p[-1] == u'%'))
            return false;
    }
    return true;
}

// Writes into buffer[0, count - 1) and counts what would not fit.
class DirectWriter {
public:
    // One unit is kept back for the terminator, so count must be at least 1; with 0 the room would
    // wrap round to a huge number.
    DirectWriter(WCHAR* buffer, std::size_t count) : buffer_(buffer), room_(count - 1) {}

    void Put(WCHAR unit)
    {
        if (length_ < room_)
            buffer_[length_] = unit;
        // Counted even when nothing was stored, so that Finish can tell a cut text from one that
        // just fits.
        ++length_;
    }

    void PutSigned(int value)
    {
        // Negating as unsigned is defined for the lowest int too: -2147483648 gives the magnitude
        // 2147483648, which an int cannot hold.
        const unsigned int magnitude =
            value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
        PutDecimal(magnitude, value < 0);
    }

    void PutDecimal(unsigned int magnitude, bool negative)
    {
        // Enough for a sign and the ten digits of the largest 32-bit value.
        char digits[12];
        char* end = digits;
        if (negative)
            *end++ = '-';
        end = std::to_chars(end, digits + sizeof digits, magnitude).ptr;
        const std::size_t length = static_cast<std::size_t>(end - digits);
        // A number that fits whole needs one check for all its digits; otherwise Put stores the
        // leading digits that fit and counts the rest.
        if (length_ + length <= room_) {
            for (std::size_t i = 0; i < length; ++i)
                buffer_[length_ + i] = static_cast<WCHAR>(digits[i]);
            length_ += length;
            return;
        }
        for (std::size_t i = 0; i < length; ++i)
            Put(static_cast<WCHAR>(digits[i]));
    }

    // Ends the text; the general path's result for the same output.
    int Finish()
    {
        const bool fits = length_ <= room_;
        // With count 4 the room is 3: "abc" ends at index 3 and returns 3, while "abcd" is stored
        // as "abc" and returns -1.
        buffer_[fits ? length_ : room_] = 0;
        return fits ? static_cast<int>(length_) : -1;
    }

private:
    WCHAR* buffer_;
    std::size_t room_;
    std::size_t length_ = 0;
};

int FormatPlain(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args)
{
    DirectWriter out(buffer, count);
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        ++p;
        if (*p == u'l')
            ++p;
        switch (*p) {
        case u'%':
            out.Put(u'%');
            break;
        case u'd':
            out.PutSigned(va_arg(args, int));
            break;
        case u'u':
            out.PutDecimal(va_arg(args, unsigned int), false);
            break;
        // Only s can arrive here, because IsPlainFormat has passed the format; calling this
        // without that check would read an argument of the wrong type.
        default: { // s
            const WCHAR* text = va_arg(args, const WCHAR*);
            if (text == nullptr)
                text = u"(null)";
            for (; *text != 0; ++text)
                out.Put(*text);
            break;
        }
        }
    }
    return out.Finish();
}

// The digits 00 to 99 in pairs.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Compared against each bound in turn: a port's five digits take five
// compares, not a loop that multiplies.
std::size_t DecimalDigits(unsigned int value)
{
    if (value < 10)
        return 1;
    if (value < 100)
        return 2;
    if (value < 1000)
        return 3;
    if (value < 10000)
        return 4;
    if (value < 100000)
        return 5;
    if (value < 1000000)
        return 6;
    if (value < 10000000)
        return 7;
    if (value < 100000000)
        return 8;
    return value < 1000000000 ? 9 : 10;
}

// What does not fit is cut as the general path cuts it, and the call says so.
[[gnu::noinline]] int FormatLoneDecimalCut(WCHAR* buffer, std::size_t count, int value)
{
    // A cut number keeps its leading digits, so it is written from the front: 1234 with count 3
    // leaves "12" and returns -1.
    DirectWriter out(buffer, count);
    out.PutSigned(value);
    return out.Finish();
}

// A port or a count alone is the commonest form; it needs no scan of the
// format, and its digits are written two at a time from the last, straight
// into the caller's buffer.
inline int FormatLoneDecimal(WCHAR* buffer, std::size_t count, int value)
{
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    const std::size_t length = DecimalDigits(magnitude) + (value < 0 ? 1 : 0);
    // Equal is already too long, since the terminator needs a unit of its own.
    if (length >= count)
        return FormatLoneDecimalCut(buffer, count, value);
    // The length is known, so the digits go in backwards from the terminator. For -12345 the loop
    // writes 45 and then 23, the last digit 1 goes in alone, and the sign lands on buffer[0].
    WCHAR* at = buffer + length;
    *at = 0;
    for (; magnitude >= 100; magnitude /= 100) {
        // Each pair takes two characters of the table, so 45 is found at 90 and 91.
        const unsigned int pair = (magnitude % 100) * 2;
        *--at = static_cast<WCHAR>(kDigitPairs[pair + 1]);
        *--at = static_cast<WCHAR>(kDigitPairs[pair]);
    }
    // One or two digits are left. Zero takes the single-digit branch and comes out as "0".
    if (magnitude >= 10) {
        *--at = static_cast<WCHAR>(kDigitPairs[magnitude * 2 + 1]);
        *--at = static_cast<WCHAR>(kDigitPairs[magnitude * 2]);
    } else {
        *--at = static_cast<WCHAR>(u'0' + magnitude);
    }
    if (value < 0)
        *--at = u'-';
    return static_cast<int>(length);
}

// Every other form, through the C library a conversion at a time. Kept out
// of line, so that the plain forms' calls do not set up its frame.
[[gnu::noinline]] int FormatGeneral(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args)
{
    std::u16string out;
    char scratch[512];
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        Conversion spec;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            spec.flags += static_cast<char>(*p++);
        if (*p == u'*') {
            spec.width = va_arg(args, int);
            // As in C, a negative width argument means left alignment: -6 becomes the '-' flag and
            // width 6.
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
            ++p;
        } else {
            // The first digit replaces the -1 and later ones shift in, so "12" goes from -1 to 1
            // to 12.
            for (; *p >= u'0' && *p <= u'9'; ++p)
                spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (*p - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A point without digits means precision 0, as in C.
            spec.precision = 0;
            if (*p == u'*') {
                // A negative value stays as it is: both NarrowSpec and the string case take it as
                // no precision.
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                for (; *p >= u'0' && *p <= u'9'; ++p)
                    spec.precision = spec.precision * 10 + (*p - u'0');
            }
        }
        // Modifiers are gathered in whatever number they come; w counts as l, and I64 as two of
        // them. The tests for I64 stop at the first mismatch, so they do not read past the
        // terminator.
        for (;;) {
            if (*p == u'h') {
                ++spec.shortness;
                ++p;
            } else if (*p == u'l' || *p == u'w') {
                ++spec.longness;
                ++p;
            } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
                spec.longness = 2;
                p += 3;
            } else {
                break;
            }
        }
        // The format ended inside a conversion: the unfinished part is dropped and the text before
        // it kept.
        if (*p == 0)
            break;
        spec.type = static_cast<char>(*p);
        switch (*p) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            bool isSigned = *p == u'd' || *p == u'i';
            // The type handed to va_arg must match the width the caller passed, or this argument
            // and those after it are misread.
            if (spec.longness >= 2) {
                if (isSigned)
                    std::snprintf(scratch, sizeof scratch, NarrowSpec(spec, "ll", spec.type).c_str(),
                                  va_arg(args, long long));
                else
                    std::snprintf(scratch, sizeof scratch, NarrowSpec(spec, "ll", spec.type).c_str(),
                                  va_arg(args, unsigned long long));
            } else {
                // The platform's long is 32 bits, so %ld and %lu take an int.
                unsigned int raw = va_arg(args, unsigned int);
                // Short and char arguments arrive promoted to int, so they are narrowed here and
                // the C library gets no length modifier: 65535 prints as -1 with %hd and as 65535
                // with %hu.
                if (spec.shortness == 1)
                    raw = isSigned ? static_cast<unsigned int>(static_cast<short>(raw))
                                   : static_cast<unsigned short>(raw);
                else if (spec.shortness >= 2)
                    raw = isSigned ? static_cast<unsigned int>(static_cast<signed char>(raw))
                                   : static_cast<unsigned char>(raw);
                if (isSigned)
                    std::snprintf(scratch, sizeof scratch, NarrowSpec(spec, "", spec.type).c_str(),
                                  static_cast<int>(raw));
                else
                    std::snprintf(scratch, sizeof scratch, NarrowSpec(spec, "", spec.type).c_str(), raw);
            }
            AppendNarrow(out, scratch);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
            std::snprintf(scratch, sizeof scratch, NarrowSpec(spec, "", spec.type).c_str(), va_arg(args, double));
            AppendNarrow(out, scratch);
            break;
        case u'p':
            std::snprintf(scratch, sizeof scratch, "%p", va_arg(args, void*));
            AppendNarrow(out, scratch);
            break;
        case u'c':
        case u'C': {
            int value = va_arg(args, int);
            std::u16string one;
            // Lower-case c is wide unless h is given, and upper-case C is narrow unless l is
            // given. The narrow form goes through ToUtf16 as a single byte, so a value from 0x80
            // up becomes U+FFFD.
            if ((*p == u'c' && spec.shortness == 0) || (*p == u'C' && spec.longness > 0))
                one = static_cast<char16_t>(value);
            else
                one = ce::ToUtf16(std::string(1, static_cast<char>(value)));
            Pad(out, one.size(), spec, one);
            break;
        }
        case u's':
        case u'S': {
            // The same rule as for characters: %s and %ls are wide, %hs and %S narrow. Narrow text
            // is read as UTF-8.
            bool wide = (*p == u's' && spec.shortness == 0) || (*p == u'S' && spec.longness > 0);
            std::u16string text;
            if (wide) {
                const WCHAR* value = va_arg(args, const WCHAR*);
                text = value ? std::u16string(value) : std::u16string(u"(null)");
            } else {
                const char* value = va_arg(args, const char*);
                text = ce::ToUtf16(value ? value : "(null)");
            }
            std::size_t length = text.size();
            // Precision counts UTF-16 units after conversion, not bytes: "abcdef" under %-5.3s
            // gives "abc" and two spaces. The argument has been copied whole by now, so it must be
            // terminated even when a precision is given.
            if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < length)
                length = static_cast<std::size_t>(spec.precision);
            Pad(out, length, spec, text);
            break;
        }
        default:
            // Unknown or unsafe conversions (%n) are copied, not performed.
            out += u'%';
            out += *p;
            break;
        }
    }
    // Strictly less, because count includes the terminator.
    bool fits = out.size() < count;
    std::size_t written = fits ? out.size() : count - 1;
    std::memcpy(buffer, out.data(), written * sizeof(WCHAR));
    buffer[written] = 0;
    return fits ? static_cast<int>(written) : -1;
}

} // namespace

int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args)
{
    // Nothing is written in this case, not even a terminator. The routes below subtract 1 from
    // count or write without checking, so this has to come first.
    if (buffer == nullptr || format == nullptr || count == 0)
        return -1;
    // Each comparison runs only if the one before it matched, so a shorter format is not read past
    // its end.
    if (format[0] == u'%' && format[1] == u'd' && format[2] == 0)
        return FormatLoneDecimal(buffer, count, va_arg(args, int));
    if (IsPlainFormat(format))
        return FormatPlain(buffer, count, format, args);
    return FormatGeneral(buffer, count, format, args);
}

int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result;
    // The commonest form is caught here without the further call. FormatLoneDecimal does not check
    // its arguments, so the buffer and count are tested first; bad arguments fall through to
    // _vsnwprintf, which answers -1.
    if (buffer != nullptr && count != 0 && format != nullptr && format[0] == u'%' && format[1] == u'd' &&
        format[2] == 0)
        result = FormatLoneDecimal(buffer, count, va_arg(args, int));
    else
        result = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return result;
}
