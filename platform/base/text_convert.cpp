/*
 * Converts text between UTF-16 and UTF-8 by way of code points, finds where a cut UTF-8 text still
 * ends on a whole character, and folds case unit by unit. Both conversions go on after malformed
 * input, putting U+FFFD in its place, so they have no failure to report.
 */
#include "base/text_convert.h"

#include <cwctype>

#include "base/utf16.h"

namespace ce {

namespace {

constexpr char32_t kReplacement = utf16::kReplacement;

// The lead byte's top bits tell the length, and each further byte carries six bits: U+20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        const utf16::Pair pair = utf16::PairOf(cp);
        out += pair.lead;
        out += pair.trail;
    }
}

} // namespace

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const utf16::Decoded decoded = utf16::DecodeAt(text, i);
        AppendUtf8(out, decoded.codePoint);
        i += decoded.units;
    }
    return out;
}

std::u16string ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The count of continuation bytes the lead byte announces; -1 for a byte that cannot lead,
        // such as a stray continuation byte.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // The shifted mask keeps just the lead's payload: five bits for one extra byte, four for
        // two, three for three.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // The least code point each length may carry. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong; since only one byte is skipped, the 80 is then judged alone and
        // gives a second U+FFFD.
        constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || utf16::IsSurrogate(cp)) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += extra + 1;
    }
    return out;
}

std::size_t WholeUtf8Length(std::string_view text)
{
    // A sequence is at most four bytes: look back over up to three
    // continuation bytes for the lead byte they belong to.
    std::size_t start = text.size();
    for (int back = 0; back < 3 && start > 0; ++back) {
        auto unit = static_cast<unsigned char>(text[start - 1]);
        if ((unit & 0xC0) != 0x80)
            break;
        --start;
    }
    if (start == 0)
        return text.size();
    auto lead = static_cast<unsigned char>(text[start - 1]);
    // For "a" E2 82 the lead E2 needs three bytes and two are present, so the answer is 1, the
    // length of "a".
    const std::size_t needed = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    const std::size_t present = text.size() - (start - 1);
    return needed != 0 && present < needed ? start - 1 : text.size();
}

char16_t FoldCase(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
    if (utf16::IsSurrogate(unit))
        return unit;
    auto upper = std::towupper(static_cast<wint_t>(unit));
    // An upper case that does not fit one unit leaves the unit as it was, so folding keeps the
    // text's length.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

std::u16string FoldCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& unit : out)
        unit = FoldCase(unit);
    return out;
}

} // namespace ce
