// UTF-16 code units and the code points they stand for: the one decoder of
// surrogate pairs that text drawing and text conversion share.
#pragma once

#include <cstddef>
#include <string_view>

namespace ce::utf16 {

// What a surrogate without its partner stands for.
inline constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit < 0xE000;
}
constexpr bool IsLeadSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}
constexpr bool IsTrailSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

struct Decoded {
    char32_t codePoint;
    std::size_t units; // 2 for a surrogate pair, else 1
};

// The code point that starts at unit `at` of the text (at < text.size()). A
// lead surrogate followed by a trail one is a pair; a surrogate alone stands
// for U+FFFD and takes its one unit.
constexpr Decoded DecodeAt(std::u16string_view text, std::size_t at)
{
    const char32_t unit = text[at];
    if (!IsSurrogate(unit))
        return {unit, 1};
    if (IsLeadSurrogate(unit) && at + 1 < text.size() && IsTrailSurrogate(text[at + 1]))
        return {0x10000 + ((unit - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00), 2};
    return {kReplacement, 1};
}

struct Pair {
    char16_t lead;
    char16_t trail;
};

// A code point beyond the basic plane (0x10000..0x10FFFF) as its pair.
constexpr Pair PairOf(char32_t codePoint)
{
    const char32_t offset = codePoint - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

} // namespace ce::utf16
