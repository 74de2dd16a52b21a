/*
 * Draws text with GDI calls on small surfaces and judges the result by pixel counts and text
 * metrics, so glyph shapes need not match exactly. A test sets the DC's font, colours and mode,
 * draws, then counts the pixels matching a predicate inside a rectangle, or outside it when the
 * last argument is true. Tables cover font heights, clipping formats and prefix characters. Where
 * no ink may appear somewhere, a second check often demands ink elsewhere, so that drawing nothing
 * does not pass.
 */
#include <gtest/gtest.h>

#include <string>

#include "drawing_support.h"

namespace {

using namespace drawing_test;

constexpr Pixel kWhite = 0xFFFFFF;
// Surface pixels hold red in the high byte, the reverse of a COLORREF: RGB(0, 0, 255) is 0xFF0000
// as a COLORREF but reads back as 0x0000FF.
constexpr Pixel kBlue = 0x0000FF;

// Anything not exactly white counts, blended glyph edges included, so this is useful only on a
// surface that started white.
bool IsInk(Pixel pixel)
{
    return pixel != kWhite;
}

// A font selected into a DC for the life of the object.
class SelectedFont {
public:
    SelectedFont(HDC dc, const LOGFONT& logFont)
        : dc_(dc), font_(CreateFontIndirect(&logFont)), old_(SelectObject(dc, font_))
    {}
    ~SelectedFont()
    {
        // The old font goes back first, because GDI does not delete an object properly while it is
        // selected into a DC. The DC must therefore outlive this object.
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }

private:
    // Members are initialised in this order, and old_ comes from selecting font_, so font_ has to
    // be declared before it.
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

LOGFONT BannerFont(LONG weight = FW_BOLD)
{
    return MakeLogFont(14, weight, u"Tahoma", FF_ROMAN, OEM_CHARSET);
}

// Returns the text height DrawText reports. The background colour stays at the DC's default white,
// so on a white surface the opaque fill adds no ink and only the red strokes are counted.
int DrawBanner(SurfaceDC& target, const RECT& rect, LONG weight)
{
    SelectedFont font(target.dc(), BannerFont(weight));
    SetBkMode(target.dc(), OPAQUE);
    SetTextColor(target.dc(), RGB(255, 0, 0));
    RECT r = rect;
    return DrawText(target.dc(), u"TCP/IP Status", -1, &r, DT_CENTER | DT_SINGLELINE);
}

TEST(DrawText, BannerIsRedAndCentredInsideItsRectangle)
{
    SurfaceDC target(240, 40, kWhite);
    const RECT rect{20, 10, 220, 30};
    // One line of a font whose positive height asks for a 14 pixel cell.
    EXPECT_EQ(DrawBanner(target, rect, FW_BOLD), 14);

    const Surface& surface = target.surface();
    EXPECT_GT(CountPixels(surface, rect, IsRedDominant), 40);
    EXPECT_EQ(CountPixels(surface, rect, IsInk, true), 0);

    // The extremes start reversed so the first red pixel sets both, and right is exclusive like a
    // RECT's. With no red at all the margins would be 240 - 20 = 220 and 220 - 0 = 220, equal and
    // large, so the ink count above is what catches an empty banner.
    int left = 240;
    int right = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (IsRedDominant(surface.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        }
    }
    const int leftMargin = left - rect.left;
    const int rightMargin = rect.right - right;
    EXPECT_GT(leftMargin, 20);
    EXPECT_NEAR(leftMargin, rightMargin, 4);
}

TEST(DrawText, BoldWeightDrawsHeavierStrokes)
{
    const RECT rect{0, 0, 240, 20};
    SurfaceDC bold(240, 20, kWhite);
    SurfaceDC normal(240, 20, kWhite);
    DrawBanner(bold, rect, FW_BOLD);
    DrawBanner(normal, rect, FW_NORMAL);
    const int boldInk = CountPixels(bold.surface(), rect, IsRedDominant);
    const int normalInk = CountPixels(normal.surface(), rect, IsRedDominant);
    // Asks for over a tenth more ink, so a stray pixel or two cannot decide it: 200 normal pixels
    // need at least 221 bold ones.
    EXPECT_GT(boldInk, normalInk + normalInk / 10);
}

struct HeightCase {
    LONG lfHeight;
    int minCell;
    int maxCell;
};

class FontHeights : public testing::TestWithParam<HeightCase> {};

// A positive height is the whole cell, so 14 gives exactly 14. A negative one is the cell less its
// internal leading: -11 must leave 11 after the subtraction, while the cell itself may be 12 to
// 14. Zero leaves the size to the default, held to the same 12 to 14.
TEST_P(FontHeights, PositiveIsTheCellNegativeTheEm)
{
    SurfaceDC target(10, 10, kWhite);
    SelectedFont font(target.dc(), MakeLogFont(GetParam().lfHeight, FW_NORMAL, u"Tahoma", FF_SWISS));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(target.dc(), &tm));
    EXPECT_GE(tm.tmHeight, GetParam().minCell);
    EXPECT_LE(tm.tmHeight, GetParam().maxCell);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    if (GetParam().lfHeight < 0) {
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -GetParam().lfHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, FontHeights,
                         testing::Values(HeightCase{14, 14, 14}, HeightCase{20, 20, 20}, HeightCase{-11, 12, 14},
                                         HeightCase{-20, 22, 25}, HeightCase{0, 12, 14}));

// Draws "Wide" at (10, 5) on blue in the given mode; returns the cell box.
RECT DrawOnBlue(SurfaceDC& target, int mode)
{
    SetBkMode(target.dc(), mode);
    SetTextColor(target.dc(), RGB(255, 0, 0));
    SIZE extent{};
    // Measured with the font DrawText is about to use, so the returned box is the cell of the text
    // and not the much wider layout rectangle.
    GetTextExtentPoint32(target.dc(), u"Wide", 4, &extent);
    RECT rect{10, 5, 200, 40};
    DrawText(target.dc(), u"Wide", -1, &rect, DT_LEFT | DT_TOP);
    return RECT{10, 5, 10 + extent.cx, 5 + extent.cy};
}

TEST(DrawText, OpaqueFillsTheCellWithTheBackground)
{
    SurfaceDC target(200, 40, kBlue);
    const RECT cell = DrawOnBlue(target, OPAQUE);
    ASSERT_GT(cell.right - cell.left, 10);
    // No blue may survive between the strokes, which shows the whole cell was filled and not just
    // the glyphs.
    EXPECT_EQ(CountPixels(target.surface(), cell, [](Pixel p) { return p == kBlue; }), 0);
    EXPECT_GT(CountPixels(target.surface(), cell, [](Pixel p) { return p == kWhite; }), 0);
    // Counts outside the cell, where a fill of the full layout rectangle up to x = 200 would show.
    EXPECT_EQ(CountPixels(
                  target.surface(), cell, [](Pixel p) { return p != kBlue; }, true),
              0);
}

TEST(DrawText, TransparentLeavesTheCellBackground)
{
    SurfaceDC target(200, 40, kBlue);
    const RECT cell = DrawOnBlue(target, TRANSPARENT);
    EXPECT_GT(CountPixels(target.surface(), cell, [](Pixel p) { return p == kBlue; }), 0);
    EXPECT_GT(CountPixels(target.surface(), cell, IsRedDominant), 0);
    // White is the default background colour, so a single white pixel would mean the cell had been
    // filled after all.
    EXPECT_EQ(CountPixels(target.surface(), RECT{0, 0, 200, 40}, [](Pixel p) { return p == kWhite; }), 0);
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing)
{
    SurfaceDC target(200, 100, kWhite);
    TEXTMETRIC tm{};
    GetTextMetrics(target.dc(), &tm);
    SIZE three{};
    GetTextExtentPoint32(target.dc(), u"three", 5, &three);

    // Far too small for the word, so the measurement has to widen and deepen it while the top left
    // corner stays.
    RECT single{5, 5, 6, 6};
    EXPECT_EQ(DrawText(target.dc(), u"three", -1, &single, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(single.right - single.left, three.cx);
    EXPECT_EQ(single.bottom - single.top, tm.tmHeight);

    // Starts 190 wide and has to shrink to the widest line, "three". "\n" and "\r\n" each count as
    // one break, giving three lines and not four.
    RECT lines{5, 5, 195, 6};
    EXPECT_EQ(DrawText(target.dc(), u"one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
    EXPECT_EQ(lines.right - lines.left, three.cx);
    EXPECT_EQ(lines.bottom - lines.top, 3 * tm.tmHeight);

    EXPECT_EQ(CountPixels(target.surface(), RECT{0, 0, 200, 100}, IsInk), 0);
}

TEST(DrawText, WordBreakKeepsLinesInsideTheWidth)
{
    SurfaceDC target(200, 200, kWhite);
    TEXTMETRIC tm{};
    GetTextMetrics(target.dc(), &tm);
    const char16_t* text = u"alpha beta gamma delta epsilon zeta eta theta";
    RECT measured{0, 0, 80, 0};
    // The measured height feeds the drawing checks below, so measuring and drawing have to break
    // the lines at the same words.
    const int height = DrawText(target.dc(), text, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GT(height, 2 * tm.tmHeight);
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_LE(measured.right, 80);

    RECT rect{0, 0, 80, 200};
    DrawText(target.dc(), text, -1, &rect, DT_WORDBREAK);
    EXPECT_EQ(CountPixels(target.surface(), RECT{0, 0, 80, height}, IsInk, true), 0);
    // Ink in the last measured line shows that the height is not a line too many; the check before
    // it shows that it is not too few.
    EXPECT_GT(CountPixels(target.surface(), RECT{0, height - tm.tmHeight, 80, height}, IsInk), 0);
}

struct ClipCase {
    const char* name;
    UINT format;
    bool inkOutside;
};

class TextClipping : public testing::TestWithParam<ClipCase> {};

// The box is 20 pixels square and the sentence far wider, so text that is not clipped must spill
// over. The ink check inside comes first, since a call that drew nothing would satisfy both cases
// that expect a clean outside.
TEST_P(TextClipping, ClipsToTheRectangleUnlessNoClip)
{
    SurfaceDC target(200, 40, kWhite);
    RECT rect{10, 10, 30, 30};
    DrawText(target.dc(), u"A line much wider than its box", -1, &rect, GetParam().format);
    EXPECT_GT(CountPixels(target.surface(), rect, IsInk), 0);
    EXPECT_EQ(CountPixels(target.surface(), rect, IsInk, true) > 0, GetParam().inkOutside);
}

INSTANTIATE_TEST_SUITE_P(Formats, TextClipping,
                         testing::Values(ClipCase{"clipped", DT_SINGLELINE, false},
                                         ClipCase{"noclip", DT_SINGLELINE | DT_NOCLIP, true},
                                         ClipCase{"ellipsis", DT_SINGLELINE | DT_END_ELLIPSIS, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PrefixCase {
    const char* name;
    const char16_t* text;
    UINT format;
    const char16_t* shown;
};

class Prefixes : public testing::TestWithParam<PrefixCase> {};

// The shown text is measured with GetTextExtentPoint32, which gives "&" no special meaning, so
// "Save && Quit" has to come out as wide as the literal "Save & Quit". The rectangle starts at 0,
// which makes its right edge the width.
TEST_P(Prefixes, MeasureAsTheTextTheyShow)
{
    SurfaceDC target(10, 10, kWhite);
    SIZE shown{};
    const std::u16string expected(GetParam().shown);
    GetTextExtentPoint32(target.dc(), expected.c_str(), static_cast<int>(expected.size()), &shown);
    RECT rect{0, 0, 200, 50};
    DrawText(target.dc(), GetParam().text, -1, &rect, GetParam().format | DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(rect.right, shown.cx);
}

INSTANTIATE_TEST_SUITE_P(Texts, Prefixes,
                         testing::Values(PrefixCase{"mnemonic", u"&File", 0, u"File"},
                                         PrefixCase{"doubled", u"Save && Quit", 0, u"Save & Quit"},
                                         PrefixCase{"middle", u"E&xit", 0, u"Exit"},
                                         PrefixCase{"noprefix", u"&File", DT_NOPREFIX, u"&File"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both surfaces get the same two letters, one with the prefix, so the pixels that differ are the
// underline and nothing else. They may begin only at the x, which is 5 plus the width of the "o".
TEST(DrawText, PrefixUnderlinesItsCharacterOnOneRow)
{
    SurfaceDC plain(60, 30, kWhite);
    SurfaceDC prefixed(60, 30, kWhite);
    RECT rect{5, 5, 60, 30};
    RECT rect2 = rect;
    DrawText(plain.dc(), u"ox", -1, &rect, DT_SINGLELINE);
    DrawText(prefixed.dc(), u"o&x", -1, &rect2, DT_SINGLELINE);
    SIZE o{};
    GetTextExtentPoint32(plain.dc(), u"o", 1, &o);

    int differing = 0;
    int row = -1;
    bool oneRow = true;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (plain.At(x, y) == prefixed.At(x, y))
                continue;
            ++differing;
            EXPECT_GE(x, 5 + o.cx) << "only the x is underlined";
            // A row of -1 means no difference has been seen yet. Once a second row turns up the
            // flag stays false, whatever follows.
            oneRow = oneRow && (row == -1 || row == y);
            row = y;
        }
    }
    // Needed beside the row check, because with no differences at all oneRow would still be true.
    EXPECT_GT(differing, 2);
    EXPECT_TRUE(oneRow);
}

TEST(ExtTextOut, OpaqueRectangleIsFilledEvenWithoutText)
{
    SurfaceDC target(20, 20, kWhite);
    SetBkColor(target.dc(), RGB(0, 0, 255));
    const RECT rect{2, 3, 12, 13};
    ASSERT_TRUE(ExtTextOut(target.dc(), 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr));
    // The rectangle is 10 by 10 with its right and bottom edges left out, hence exactly 100.
    EXPECT_EQ(CountPixels(target.surface(), rect, [](Pixel p) { return p == kBlue; }), 100);
    EXPECT_EQ(CountPixels(target.surface(), rect, IsInk, true), 0);
}

TEST(Fonts, ClassicFacesShareANarrowSansAndUnknownFacesFallBackByFamily)
{
    SurfaceDC target(10, 10, kWhite);
    const char16_t* text = u"Quorvik Tallyport";
    // The font lives only for one measurement, so each call starts from the DC's original font.
    auto widthWith = [&](const char16_t* face, BYTE family) {
        SelectedFont font(target.dc(), MakeLogFont(-12, FW_NORMAL, face, family));
        SIZE size{};
        // 17 is the length of the text: 7 + 1 + 9 characters.
        GetTextExtentPoint32(target.dc(), text, 17, &size);
        return size.cx;
    };
    const LONG tahoma = widthWith(u"Tahoma", FF_ROMAN);
    const LONG sans = widthWith(u"No Such Face", FF_SWISS);
    // Tahoma was asked for as a roman family and this face with no family, yet the widths agree: a
    // known face decides over the family. An unknown face has only its family to go by, which is
    // why "No Such Face" gives different widths for FF_SWISS and FF_MODERN.
    EXPECT_EQ(widthWith(u"MS Sans Serif", FF_DONTCARE), tahoma);
    EXPECT_LT(tahoma, sans) << "the handheld's interface faces are narrow";
    EXPECT_EQ(widthWith(u"Arial", FF_DONTCARE), sans);
    EXPECT_NE(widthWith(u"Courier New", FF_DONTCARE), sans);
    EXPECT_NE(widthWith(u"No Such Face", FF_MODERN), sans);
}

} // namespace
