#include "style/painter.h"

#include <algorithm>
#include <array>

#include "drawing/gdi_guard.h"
#include "drawing/recorded_mark.h"

namespace ce::style {

using gdi::OwnedDC;
using gdi::OwnedPen;
using gdi::Selection;

namespace {

// Glyphs of kMarkSide rows: 'X' line, 'o' face, '#' mark (face when unmarked),
// '.' left as it is.
using Glyph = std::array<const char*, kMarkSide>;

// Each row needs 13 characters, because DrawGlyph reads kMarkSide of them without looking for the
// end.
constexpr Glyph kCheckBoxGlyph = {
    "XXXXXXXXXXXXX", "XoooooooooooX", "Xoooooooooo#X", "Xooooooooo##X", "Xoooooooo###X",
    "Xo#ooooo###oX", "Xo##ooo###ooX", "Xo###o###oooX", "Xoo#####ooooX", "Xooo###oooooX",
    "Xoooo#ooooooX", "XoooooooooooX", "XXXXXXXXXXXXX",
};

constexpr Glyph kRadioGlyph = {
    "....XXXXX....", "..XXoooooXX..", ".XoooooooooX.", ".XoooooooooX.", "Xoooo###ooooX",
    "Xooo#####oooX", "Xooo#####oooX", "Xooo#####oooX", "Xoooo###ooooX", ".XoooooooooX.",
    ".XoooooooooX.", "..XXoooooXX..", "....XXXXX....",
};

// The right and bottom edges are exclusive, as in FillRect, so a 1 px line passes left + 1 or top
// + 1.
void FillBox(HDC dc, int left, int top, int right, int bottom, int colorIndex)
{
    RECT box{left, top, right, bottom};
    FillRect(dc, &box, GetSysColorBrush(colorIndex));
}

// Draws a glyph run by run, so each row costs a few fills.
void DrawGlyph(HDC dc, int x, int y, const Glyph& glyph, COLORREF face, COLORREF mark, bool marked)
{
    for (int row = 0; row < kMarkSide; ++row) {
        const char* line = glyph[static_cast<std::size_t>(row)];
        for (int column = 0; column < kMarkSide; ++column) {
            char c = line[column];
            if (c == '.')
                continue;
            COLORREF color = GetSysColor(Line());
            if (c == 'o')
                color = face;
            else if (c == '#')
                color = marked ? mark : face;
            SetPixel(dc, x + column, y + row, color);
        }
    }
}

} // namespace

HFONT FontOr(HFONT chosen)
{
    return chosen ? chosen : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

HBRUSH AskColors(HWND control, UINT message, HDC dc)
{
    auto wParam = reinterpret_cast<WPARAM>(dc);
    auto lParam = reinterpret_cast<LPARAM>(control);
    HWND parent = GetParent(control);
    LRESULT brush =
        parent ? SendMessage(parent, message, wParam, lParam) : DefWindowProc(control, message, wParam, lParam);
    return reinterpret_cast<HBRUSH>(brush);
}

int LineHeight(HFONT font)
{
    OwnedDC dc(CreateCompatibleDC(nullptr));
    Selection selected(dc.Get(), FontOr(font));
    TEXTMETRIC metrics{};
    GetTextMetrics(dc.Get(), &metrics);
    return metrics.tmHeight;
}

std::vector<int> Advances(HFONT font, std::u16string_view text)
{
    OwnedDC dc(CreateCompatibleDC(nullptr));
    Selection selected(dc.Get(), FontOr(font));
    std::vector<int> advances(text.size(), 0);
    // Each UTF-16 unit is measured alone, so entry i belongs to text[i] and a surrogate pair gets
    // two entries; a failed measurement leaves 0.
    for (std::size_t i = 0; i < text.size(); ++i) {
        SIZE extent{};
        GetTextExtentPoint32(dc.Get(), &text[i], 1, &extent);
        advances[i] = extent.cx;
    }
    return advances;
}

void DrawCheckBox(HDC dc, int x, int y, UINT check, bool pressed)
{
    COLORREF face = GetSysColor(pressed ? PressedMarkFace() : WindowFace());
    // The indeterminate state shows the mark in grey.
    COLORREF mark = GetSysColor(check == BST_INDETERMINATE ? DisabledText() : WindowText());
    DrawGlyph(dc, x, y, kCheckBoxGlyph, face, mark, check != BST_UNCHECKED);
    // For a display that shows text as text: the state as characters.
    const char32_t state = check == BST_CHECKED ? U'x' : check == BST_INDETERMINATE ? U'-' : U' ';
    const char32_t chars[] = {U'[', state, U']'};
    ce::gdi::RecordMark(dc, RECT{x, y, x + kMarkSide, y + kMarkSide}, {chars, 3}, GetSysColor(WindowText()), face);
}

void DrawRadio(HDC dc, int x, int y, bool checked, bool pressed)
{
    COLORREF face = GetSysColor(pressed ? PressedMarkFace() : WindowFace());
    DrawGlyph(dc, x, y, kRadioGlyph, face, GetSysColor(WindowText()), checked);
    const char32_t chars[] = {U'(', checked ? U'*' : U' ', U')'};
    ce::gdi::RecordMark(dc, RECT{x, y, x + kMarkSide, y + kMarkSide}, {chars, 3}, GetSysColor(WindowText()), face);
}

void DrawPushButton(HDC dc, const RECT& client, HBRUSH face, bool isDefault, bool pressed)
{
    // Pressed overrides the given face; unpressed, a null face leaves the background as it is.
    if (pressed)
        FillRect(dc, &client, GetSysColorBrush(Highlight()));
    else if (face)
        FillRect(dc, &client, face);
    int border = isDefault ? kDefaultPushBorder : kPushBorder;
    for (int i = 0; i < border; ++i) {
        RECT ring{client.left + i, client.top + i, client.right - i, client.bottom - i};
        FrameRect(dc, &ring, GetSysColorBrush(Line()));
    }
}

void UsePushTextColor(HDC dc, bool pressed)
{
    // Unpressed, the colour the DC already has stays, such as one the parent set in AskColors.
    if (pressed)
        SetTextColor(dc, HighlightTextColor());
}

void DrawGroupFrame(HDC dc, const RECT& client, int lineY, int gapLeft, int gapRight)
{
    const int line = Line();
    int right = client.right - 1;
    int bottom = client.bottom - 1;
    // The top line leaves a gap for the title: with a client from 0 to 100 and a gap from 6 to 40,
    // it covers 0 to 6 and 40 to 99, and the right line fills column 99. The clamps leave a piece
    // empty when the gap reaches past that side.
    FillBox(dc, client.left, lineY, std::max<int>(client.left, gapLeft), lineY + 1, line);
    FillBox(dc, std::min<int>(gapRight, right), lineY, right, lineY + 1, line);
    FillBox(dc, client.left, lineY, client.left + 1, bottom + 1, line);
    FillBox(dc, right, lineY, right + 1, bottom + 1, line);
    FillBox(dc, client.left, bottom, right + 1, bottom + 1, line);
}

void DrawCaret(HDC dc, int x, int top, int bottom)
{
    FillBox(dc, x, top, x + 1, bottom, WindowText());
}

void FillHighlight(HDC dc, const RECT& rect)
{
    FillRect(dc, &rect, GetSysColorBrush(Highlight()));
}

void DrawMenuCheck(HDC dc, const RECT& item, COLORREF ink)
{
    // Declared before the selection, so it is destroyed after it; a pen should not be deleted
    // while a DC has it selected.
    OwnedPen pen(CreatePen(PS_SOLID, 1, ink));
    Selection selected(dc, pen.Get());
    int midY = (item.top + item.bottom) / 2;
    int x = item.left + 4;
    // A small tick, two pixels thick.
    for (int thick = 0; thick < 2; ++thick) {
        // For an item at 0,0 and 20 high, the first tick runs from 4,9 down to 7,12 and up towards
        // 13,6; the second lies one pixel lower.
        MoveToEx(dc, x, midY + thick - 1, nullptr);
        LineTo(dc, x + 3, midY + thick + 2);
        LineTo(dc, x + 9, midY + thick - 4);
    }
}

void DrawDoneButton(HDC dc, const RECT& box, DoneMark mark, bool pressed)
{
    // Pressed, the button turns over: the caption's ink fills it.
    const int ink = pressed ? CaptionFace() : CaptionText();
    if (pressed)
        FillRect(dc, &box, GetSysColorBrush(CaptionText()));
    FrameRect(dc, &box, GetSysColorBrush(CaptionText()));
    if (mark == DoneMark::Ok) {
        // This text colour stays set on the DC, so a caller draws its other text first, as
        // NavigationBar::Paint does.
        SetTextColor(dc, GetSysColor(ink));
        RECT text = box;
        DrawText(dc, u"ok", 2, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // A square X in the middle of the box, two pixels thick.
    constexpr int kSide = 9;
    OwnedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(ink)));
    Selection selected(dc, pen.Get());
    int left = (box.left + box.right - kSide) / 2;
    int top = (box.top + box.bottom - kSide) / 2;
    for (int thick = 0; thick < 2; ++thick) {
        // LineTo leaves out its end point, so the ends lie one past the square. For the navigation
        // bar's box, 211,3 to 237,23, left is 219 and top is 8, and the first stroke covers 219,8
        // to 227,16.
        MoveToEx(dc, left + thick, top, nullptr);
        LineTo(dc, left + thick + kSide, top + kSide);
        MoveToEx(dc, left + kSide - 1 - thick, top, nullptr);
        LineTo(dc, left - 1 - thick, top + kSide);
    }
}

} // namespace ce::style
