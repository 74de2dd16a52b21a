#include <climits>
#include <cstring>
#include <string>

#include "base/text_convert.h"
#include "wctext.h"

std::size_t wcslen(const WCHAR* text)
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

int wcscmp(const WCHAR* left, const WCHAR* right)
{
    while (*left != 0 && *left == *right) {
        ++left;
        ++right;
    }
    return *left < *right ? -1 : *left > *right ? 1 : 0;
}

int wcsncmp(const WCHAR* left, const WCHAR* right, std::size_t count)
{
    for (; count > 0; --count, ++left, ++right) {
        if (*left != *right)
            return *left < *right ? -1 : 1;
        if (*left == 0)
            break;
    }
    return 0;
}

int _wcsnicmp(const WCHAR* left, const WCHAR* right, std::size_t count)
{
    for (; count > 0; --count, ++left, ++right) {
        char16_t a = ce::FoldCase(*left);
        char16_t b = ce::FoldCase(*right);
        if (a != b)
            return a < b ? -1 : 1;
        // Both units are equal here, so a 0 ends both texts at once.
        if (a == 0)
            break;
    }
    return 0;
}

int _wcsicmp(const WCHAR* left, const WCHAR* right)
{
    // The greatest size_t serves as no limit; the terminators end the comparison.
    return _wcsnicmp(left, right, static_cast<std::size_t>(-1));
}

WCHAR* wcscpy(WCHAR* destination, const WCHAR* source)
{
    WCHAR* out = destination;
    while ((*out++ = *source++) != 0) {
    }
    return destination;
}

WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, std::size_t count)
{
    std::size_t i = 0;
    for (; i < count && source[i] != 0; ++i)
        destination[i] = source[i];
    // Zeros fill the rest up to count. A source of count units or more leaves none to fill, and
    // the result then has no terminator.
    for (; i < count; ++i)
        destination[i] = 0;
    return destination;
}

WCHAR* wcscat(WCHAR* destination, const WCHAR* source)
{
    wcscpy(destination + wcslen(destination), source);
    return destination;
}

const WCHAR* wcschr(const WCHAR* text, WCHAR character)
{
    for (;; ++text) {
        // Compared before the test for the end, so that a search for 0 finds the terminator.
        if (*text == character)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

WCHAR* wcschr(WCHAR* text, WCHAR character)
{
    // The cast to const selects the other overload; without it this one would call itself without
    // end.
    return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), character));
}

LONG _wtol(const WCHAR* text)
{
    if (text == nullptr)
        return 0;
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r'))
        ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    long long value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Held at one above INT32_MAX, so a long run of digits cannot overflow while -2147483648
        // still comes out exactly. Without a minus sign, 2147483648 is lowered to INT32_MAX after
        // the loop.
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<LONG>(value);
}

int _wtoi(const WCHAR* text)
{
    return _wtol(text);
}

namespace {

// Text that is not plain ASCII, through UTF-8; out of line, so that the
// plain text's calls set up no frame for it.
[[gnu::noinline]] int WidenThroughUtf8(LPCSTR source, int sourceLength, LPWSTR destination, int destinationCount)
{
    std::u16string wide;
    if (sourceLength < 0) {
        std::string_view text(source);
        wide = ce::ToUtf16(text.substr(0, ce::WholeUtf8Length(text)));
        wide += u'\0';
    } else {
        wide = ce::ToUtf16(std::string_view(source, static_cast<std::size_t>(sourceLength)));
    }
    if (destinationCount == 0)
        return static_cast<int>(wide.size());
    if (destination == nullptr || wide.size() > static_cast<std::size_t>(destinationCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(destination, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

} // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR source, int sourceLength, LPWSTR destination, int destinationCount)
{
    if (source == nullptr || destinationCount < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 takes the text with its terminator. Text cut to fit by
    // bytes may end inside a character; the cut goes back to the last whole one.
    if (sourceLength < 0) {
        // Plain ASCII, the usual case of an address or a host name, widens
        // as it is read; what does not fit is only counted.
        const std::size_t room = destination != nullptr ? static_cast<std::size_t>(destinationCount) : 0;
        // 1 to 0x7F, the ASCII units other than the end, in one compare.
        const auto ascii = [](char unit) { return static_cast<unsigned char>(unit - 1) < 0x7F; };
        std::size_t length = 0;
        // Four units a turn while the room lasts, each looked at before the
        // next is read.
        for (; length + 4 <= room; length += 4) {
            if (!ascii(source[length]))
                break;
            destination[length] = static_cast<WCHAR>(source[length]);
            if (!ascii(source[length + 1])) {
                length += 1;
                break;
            }
            destination[length + 1] = static_cast<WCHAR>(source[length + 1]);
            if (!ascii(source[length + 2])) {
                length += 2;
                break;
            }
            destination[length + 2] = static_cast<WCHAR>(source[length + 2]);
            if (!ascii(source[length + 3])) {
                length += 3;
                break;
            }
            destination[length + 3] = static_cast<WCHAR>(source[length + 3]);
        }
        for (; length < room && ascii(source[length]); ++length)
            destination[length] = static_cast<WCHAR>(source[length]);
        while (ascii(source[length]))
            ++length;
        if (source[length] == 0) {
            const std::size_t units = length + 1;
            if (destinationCount == 0)
                return static_cast<int>(units);
            if (destination == nullptr || units > room) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            destination[length] = 0;
            return static_cast<int>(units);
        }
    }
    return WidenThroughUtf8(source, sourceLength, destination, destinationCount);
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR source, int sourceLength, LPSTR destination, int destinationSize, LPCSTR,
                        LPBOOL usedDefaultChar)
{
    // Set ahead of the argument checks, so that the caller reads FALSE after a failed call too.
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = FALSE;
    if (source == nullptr || destinationSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length includes the terminator in the conversion, so the result is terminated and
    // its size counts that byte. With an explicit length the result ends in one only if the source
    // range does.
    std::size_t length = sourceLength < 0 ? wcslen(source) + 1 : static_cast<std::size_t>(sourceLength);
    std::string narrow = ce::ToUtf8(std::u16string_view(source, length));
    if (destinationSize == 0)
        return static_cast<int>(narrow.size());
    if (destination == nullptr || narrow.size() > static_cast<std::size_t>(destinationSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(destination, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}
