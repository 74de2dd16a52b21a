/*
 * Checks decoding one code point at a given place in UTF-16 text, and splitting a code point into
 * a surrogate pair. DecodeAt gives the code point and the number of units it took, which is how
 * far a reader moves on. A surrogate without its partner gives U+FFFD and takes one unit, so the
 * unit after it is still read by itself. PairOf is checked by decoding its two halves again.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf16.h"

namespace {

TEST(Utf16, DecodesPairsAndReplacesLoneSurrogates)
{
    struct Case {
        const char* name;
        std::u16string text;
        // Counted in 16-bit units, not in characters.
        std::size_t at;
        char32_t codePoint;
        std::size_t units;
    };
    // For the pair D83D DE00, 0x3D * 0x400 + 0x200 is 0xF600, and adding 0x10000 gives 0x1F600.
    // Lone surrogates are built unit by unit, since an escape in a literal may not name one.
    const Case cases[] = {
        {"plain letter", u"A", 0, U'A', 1},
        {"basic plane", u"\u00e9\u4e2d", 1, 0x4E2D, 1},
        {"last before surrogates", u"\ud7ff", 0, 0xD7FF, 1},
        {"first after surrogates", u"\ue000", 0, 0xE000, 1},
        {"pair", u"\U0001F600", 0, 0x1F600, 2},
        {"highest pair", u"\U0010FFFF", 0, 0x10FFFF, 2},
        {"pair after text", u"x\U00010000", 1, 0x10000, 2},
        {"lead at the end", std::u16string{u'a', char16_t{0xD83D}}, 1, 0xFFFD, 1},
        {"lead before a letter", std::u16string{char16_t{0xD83D}, u'a'}, 0, 0xFFFD, 1},
        {"two leads", std::u16string{char16_t{0xD83D}, char16_t{0xD83D}}, 0, 0xFFFD, 1},
        {"trail alone", std::u16string{char16_t{0xDE00}, u'a'}, 0, 0xFFFD, 1},
        {"trail before lead", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, 0, 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        const ce::utf16::Decoded decoded = ce::utf16::DecodeAt(c.text, c.at);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << c.name;
        EXPECT_EQ(decoded.units, c.units) << c.name;
    }
}

TEST(Utf16, PairsDecodeBackToTheirCodePoint)
{
    // These run from the first code point that needs a pair to the last there is; anything below
    // 0x10000 has no pair.
    for (char32_t codePoint : {char32_t{0x10000}, char32_t{0x1F600}, char32_t{0x2A6D6}, char32_t{0x10FFFF}}) {
        const ce::utf16::Pair pair = ce::utf16::PairOf(codePoint);
        EXPECT_TRUE(ce::utf16::IsLeadSurrogate(pair.lead));
        EXPECT_TRUE(ce::utf16::IsTrailSurrogate(pair.trail));
        const std::u16string text{pair.lead, pair.trail};
        const ce::utf16::Decoded decoded = ce::utf16::DecodeAt(text, 0);
        EXPECT_EQ(decoded.codePoint, codePoint);
        EXPECT_EQ(decoded.units, 2u);
    }
}

} // namespace
