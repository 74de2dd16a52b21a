/*
 * Scales dialog units to pixels by a font's measured size, width over 4 across and height over 8
 * down. MeasureBaseUnits finds that size, and ToPixels and MapDialogRect both round through
 * ScaleUnits.
 */
#include "windows/dialog_units.h"

#include "windows/dialog_state.h"
#include "wingdi.h"

namespace ce::windows {

SIZE MeasureBaseUnits(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SIZE extent{};
    const char16_t sample[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(dc, sample, 52, &extent);
    SelectObject(dc, previous);
    DeleteDC(dc);
    // The extent over 26 is twice the average width, so adding 1 and halving rounds it: 390 gives
    // 15, then 8.
    SIZE units{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
    if (units.cx <= 0 || units.cy <= 0)
        units = SIZE{4, 8};
    return units;
}

LONG ScaleUnits(LONG value, LONG numerator, LONG denominator)
{
    // Half the denominator goes in with the value's sign before the truncating division: 3 * 6 / 4
    // is (18 + 2) / 4 = 5, and -3 gives -5.
    return (value * numerator + (value < 0 ? -denominator : denominator) / 2) / denominator;
}

RECT ToPixels(SIZE units, short x, short y, short cx, short cy)
{
    LONG left = ScaleUnits(x, units.cx, 4);
    LONG top = ScaleUnits(y, units.cy, 8);
    return RECT{left, top, left + ScaleUnits(cx, units.cx, 4), top + ScaleUnits(cy, units.cy, 8)};
}

} // namespace ce::windows

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    auto state = ce::windows::StateOf(dialog);
    if (!state || rect == nullptr)
        return FALSE;
    SIZE units = state->baseUnits;
    // Edges are rounded as positions: at width 6, edges 1 and 2 become 2 and 3, while ToPixels
    // makes a size of 1 two pixels.
    rect->left = ce::windows::ScaleUnits(rect->left, units.cx, 4);
    rect->right = ce::windows::ScaleUnits(rect->right, units.cx, 4);
    rect->top = ce::windows::ScaleUnits(rect->top, units.cy, 8);
    rect->bottom = ce::windows::ScaleUnits(rect->bottom, units.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    SIZE units = ce::windows::MeasureBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return MAKELONG(units.cx, units.cy);
}
