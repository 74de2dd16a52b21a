// DrawText: formatted text in a rectangle (prefixes, tabs, line and word
// breaks, alignment, ellipsis, clipping, measuring).
#include <string>

#include "drawing/gdi_access.h"
#include "drawing/text_run.h"

using namespace ce::gdi;

namespace {

// Tab size in average character widths when DT_TABSTOP is absent or gives 0.
constexpr int kDefaultTabChars = 8;

// A half-open range [begin, end) of the text left after prefix removal; line breaks and the spaces
// where a line wraps fall outside it.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Drops '&' prefixes: "&&" shows one '&', "&x" shows x underlined.
std::u16string StripPrefixes(std::u16string_view text, std::vector<std::size_t>& underlined)
{
    std::u16string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            shown.push_back(text[i]);
            continue;
        }
        if (i + 1 >= text.size())
            break; // a lone trailing '&' shows nothing
        ++i;
        // The index is taken before the character is appended, so it is a position in the shown
        // text: "A&Bc" records 1, while "A&&B" records nothing.
        if (text[i] != u'&')
            underlined.push_back(shown.size());
        shown.push_back(text[i]);
    }
    return shown;
}

// Lays out text with tabs widened to the next stop, measured from its start.
TextRun LayoutLine(const SizedFont& font, std::u16string_view text, int tabStop)
{
    TextRun run = LayoutText(font, text);
    if (tabStop <= 0)
        return run;
    int x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A tab always advances, even from a stop: with stops every 40 pixels, a tab at x = 50
        // gets 30 and one at x = 40 gets the full 40.
        if (text[i] == u'\t')
            run.advances[i] = tabStop - x % tabStop;
        x += run.advances[i];
    }
    run.width = x;
    return run;
}

bool IsBreakSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Splits a paragraph [begin, end) into lines no wider than maxWidth, breaking
// only between words; a word wider than the line keeps a line of its own.
void WrapParagraph(std::u16string_view text, const std::vector<int>& advances, std::size_t begin, std::size_t end,
                   int maxWidth, std::vector<Line>& lines)
{
    // With 10-pixel characters and maxWidth 50, "aa bb cc" takes "aa" (20, then 30 with its space)
    // and "bb" (exactly 50), but "cc" would reach 80, so the lines are [0, 5) and [6, 8).
    std::size_t start = begin;
    while (true) {
        std::size_t j = start;
        std::size_t lineEnd = start;
        int width = 0; // of [start, j)
        bool first = true;
        while (j < end) {
            std::size_t k = j;
            int wordWidth = 0;
            if (first) {
                // Leading spaces of a paragraph belong to its first word.
                while (k < end && IsBreakSpace(text[k]))
                    wordWidth += advances[k++];
            }
            while (k < end && !IsBreakSpace(text[k]))
                wordWidth += advances[k++];
            // The first word is exempt from the width test, so every pass consumes some text and
            // the outer loop ends.
            if (!first && width + wordWidth > maxWidth)
                break;
            width += wordWidth;
            // The end is noted before the following spaces are added: they count when the next
            // word is tested, but stay off the line if it breaks here.
            lineEnd = k;
            first = false;
            while (k < end && IsBreakSpace(text[k]))
                width += advances[k++];
            j = k;
        }
        // An empty paragraph also reaches this point and gives one empty line, so blank lines keep
        // their height.
        lines.push_back(Line{start, lineEnd});
        if (j >= end)
            return;
        start = j;
    }
}

std::vector<Line> SplitLines(std::u16string_view text, const std::vector<int>& advances, UINT format, int maxWidth)
{
    std::vector<Line> lines;
    // Carriage returns and line feeds stay in the text of a single line; neither they nor
    // DT_WORDBREAK split it.
    if (format & DT_SINGLELINE) {
        lines.push_back(Line{0, text.size()});
        return lines;
    }
    std::size_t begin = 0;
    while (true) {
        std::size_t end = begin;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (format & DT_WORDBREAK)
            WrapParagraph(text, advances, begin, end, maxWidth, lines);
        else
            lines.push_back(Line{begin, end});
        if (end >= text.size())
            break;
        // CR LF is one break, a lone CR or LF is also one: in "a\r\nb" the first line ends at 1
        // and the next begins at 3.
        begin = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
        // A break at the very end adds no empty line, so "a\n" is one line; empty text is still
        // one line, pushed above.
        if (begin >= text.size())
            break;
    }
    return lines;
}

// Cuts the text until it and "..." fit the width.
std::u16string WithEllipsis(const SizedFont& font, std::u16string_view text, int maxWidth, int tabStop)
{
    // Drops one unit at a time from the end and measures again. With 10-pixel letters, 5-pixel
    // dots and a width of 45, "abcdef" becomes "abc...". When nothing is left to cut, the dots are
    // returned even if they are too wide.
    std::u16string cut(text);
    while (true) {
        std::u16string candidate = cut + u"...";
        if (cut.empty() || LayoutLine(font, candidate, tabStop).width <= maxWidth)
            return candidate;
        cut.pop_back();
    }
}

} // namespace

// Strips prefixes, splits the text into lines and lays each one out, then either stores the
// measured size in the rectangle or paints. Returns the text height, or 0 with the last error set
// on failure.
int DrawText(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    const auto context = FindDC(dc);
    // A count of -1 means zero-terminated text, and null text is accepted only with a count of 0.
    // A bad DC is reported ahead of any bad parameter.
    if (!context || !rect || count < -1 || (count != 0 && !text)) {
        SetLastError(context ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    const Font& font = SelectedIn<Font>(*context, Slot::Font);
    const auto sized = FontFor(font);
    if (!sized) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    int tabChars = kDefaultTabChars;
    if (format & DT_TABSTOP) {
        // The second byte is then a tab size, not flags.
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        // Clearing the byte keeps the size from being read as flags below; a flag whose bit lies
        // there has no effect together with DT_TABSTOP.
        format &= ~0xFF00u;
        if (tabChars == 0)
            tabChars = kDefaultTabChars;
    }
    const FontMetrics& metrics = sized->Metrics();
    // A stop of 0 leaves tabs at their laid-out advance. The minimum of 1 keeps the stop positive
    // when tabs are expanded, as LayoutLine divides by it.
    const int tabStop = (format & DT_EXPANDTABS) ? tabChars * std::max(metrics.aveCharWidth, 1) : 0;

    std::u16string_view source;
    if (count == -1)
        source = std::u16string_view(text);
    else if (count > 0)
        source = std::u16string_view(text, static_cast<std::size_t>(count));
    std::vector<std::size_t> underlined;
    const std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(source) : StripPrefixes(source, underlined);

    const int rectWidth = rect->right - rect->left;
    // Supplies the advances by which SplitLines wraps; each line is laid out again below, with its
    // tabs measured from its own start.
    const TextRun whole = LayoutLine(*sized, shown, tabStop);
    const std::vector<Line> lines = SplitLines(shown, whole.advances, format, rectWidth);
    const int lineHeight = metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);
    const int total = lineHeight * static_cast<int>(lines.size());

    struct LaidLine {
        std::u16string text;
        TextRun run;
        // Positions counted from the start of this line, not of the whole text.
        std::vector<int> underlinedUnits;
    };
    std::vector<LaidLine> laid;
    int widest = 0;
    for (const Line& line : lines) {
        LaidLine item;
        item.text = shown.substr(line.begin, line.end - line.begin);
        item.run = LayoutLine(*sized, item.text, tabStop);
        // Measuring skips the ellipsis, so DT_CALCRECT reports the uncut width.
        if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT) && item.run.width > rectWidth) {
            item.text = WithEllipsis(*sized, item.text, rectWidth, tabStop);
            item.run = LayoutLine(*sized, item.text, tabStop);
        }
        for (std::size_t unit : underlined) {
            // A mark at 12 in a line that begins at 10 becomes 2; marks of other lines are passed
            // over.
            if (unit >= line.begin && unit < line.end && unit - line.begin < item.text.size())
                item.underlinedUnits.push_back(static_cast<int>(unit - line.begin));
        }
        widest = std::max(widest, item.run.width);
        laid.push_back(std::move(item));
    }

    if (format & DT_CALCRECT) {
        // The left and top edges stay as given, and nothing is drawn.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int top = rect->top;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical placement needs DT_SINGLELINE. In a 40-pixel rectangle a 13-pixel line starts 13
    // below the top; a line taller than the rectangle starts above it.
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - lineHeight;

    Canvas canvas = context->MakeCanvas();
    // The restricted canvas is made only when clipping is wanted; both canvases outlive the loop
    // that paints through the reference.
    std::optional<Canvas> clipped;
    if (!(format & DT_NOCLIP))
        clipped.emplace(canvas.Restricted(*rect));
    Canvas& target = clipped ? *clipped : canvas;
    RunStyle style = StyleOf(*context, font);
    int y = top;
    for (const LaidLine& item : laid) {
        int x = rect->left;
        // A 41-pixel line in a 100-pixel rectangle starts 29 from the left; one wider than the
        // rectangle starts to the left of it.
        if (format & DT_CENTER)
            x = rect->left + (rectWidth - item.run.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - item.run.width;
        style.underlinedUnits = item.underlinedUnits;
        PaintRun(target, *sized, item.run, x, y, style);
        y += lineHeight;
    }
    // Here the result runs from the rectangle's top to the bottom of the text: for a rectangle
    // from 10 to 50 and a centred 13-pixel line, top is 23 and the result is 26.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top + total - rect->top;
    return total;
}
