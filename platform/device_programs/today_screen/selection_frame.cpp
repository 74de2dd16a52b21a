/*
 * Shows the chosen item by laying four thin child windows over its edges. The constructor makes
 * them once, without showing them, and Surround moves, shows or hides them. Each edge keeps the
 * theme's address and the item's handle in its extra window bytes, where EdgeProc finds them to
 * paint and to hand taps on.
 */
#include "selection_frame.h"

#include <todaycmn.h>

#include "theme.h"

namespace ce::today {

namespace {

constexpr WCHAR kEdgeClass[] = u"TodaySelectionEdge";
constexpr int kEdgeWidth = 2;
constexpr int kThemeIndex = 0;                             // window extra bytes: the theme
constexpr int kItemIndex = kThemeIndex + sizeof(LONG_PTR); // the item the frame surrounds

void PaintEdge(HWND edge)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(edge, &paint);
    auto* theme = reinterpret_cast<const Theme*>(GetWindowLongPtr(edge, kThemeIndex));
    RECT client;
    GetClientRect(edge, &client);
    // Made at each paint, so that a colour changed in the theme shows at the next one; black
    // stands in while no theme is set.
    HBRUSH highlight = CreateSolidBrush(theme != nullptr ? theme->Colour(TODAYCOLOR_HIGHLIGHT) : RGB(0, 0, 0));
    FillRect(dc, &client, highlight);
    DeleteObject(highlight);
    EndPaint(edge, &paint);
}

// The pen on an edge is the pen on the item under it.
void PassPenToItem(HWND edge, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto item = reinterpret_cast<HWND>(GetWindowLongPtr(edge, kItemIndex));
    // The item may have been destroyed since the frame was laid round it.
    if (!IsWindow(item))
        return;
    // Through SHORT because coordinates can be negative: a word of 0xFFFF is -1, not 65535. On the
    // bottom edge of an item 40 high, which begins at 38, a tap at (5, 1) becomes (5, 39) in the
    // item.
    POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    MapWindowPoints(edge, item, &point, 1);
    // Posted and not sent, so the edge's procedure does not wait for the item's code.
    PostMessage(item, message, wParam, MAKELPARAM(point.x, point.y));
}

LRESULT CALLBACK EdgeProc(HWND edge, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintEdge(edge);
        return 0;
    case WM_ERASEBKGND:
        // Reported as erased, since PaintEdge fills the whole client area; erasing first would
        // flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        PassPenToItem(edge, message, wParam, lParam);
        return 0;
    }
    return DefWindowProc(edge, message, wParam, lParam);
}

} // namespace

SelectionFrame::SelectionFrame(HINSTANCE instance, HWND screen, const Theme& theme) : screen_(screen)
{
    WNDCLASS edgeClass{};
    edgeClass.lpfnWndProc = EdgeProc;
    edgeClass.hInstance = instance;
    // Room for the two values at kThemeIndex and kItemIndex.
    edgeClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    edgeClass.lpszClassName = kEdgeClass;
    RegisterClass(&edgeClass);
    for (HWND& edge : edges_) {
        edge = CreateWindowEx(0, kEdgeClass, u"", WS_CHILD, 0, 0, 0, 0, screen, nullptr, instance, nullptr);
        // Only the address is stored, so the theme must live as long as the edges do.
        SetWindowLongPtr(edge, kThemeIndex, reinterpret_cast<LONG_PTR>(&theme));
    }
}

void SelectionFrame::Surround(HWND item)
{
    RECT place{};
    if (IsWindow(item)) {
        GetWindowRect(item, &place);
        // Takes the rectangle as its two corner points and turns desktop coordinates into the
        // screen window's.
        MapWindowPoints(HWND_DESKTOP, screen_, reinterpret_cast<POINT*>(&place), 2);
    }
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    // No item, or one whose window is gone, leaves the rectangle all zero and so hides the frame,
    // as does an item laid out with height 0.
    if (width <= 0 || height <= 0) {
        for (HWND edge : edges_)
            ShowWindow(edge, SW_HIDE);
        return;
    }
    // For an item from (0, 50) to (240, 90) the top edge covers y 50 to 52, the bottom 88 to 90,
    // the left x 0 to 2 and the right 238 to 240. They overlap at the corners, which does not show
    // in a single colour.
    const RECT sides[4] = {
        {place.left, place.top, place.right, place.top + kEdgeWidth},
        {place.left, place.bottom - kEdgeWidth, place.right, place.bottom},
        {place.left, place.top, place.left + kEdgeWidth, place.bottom},
        {place.right - kEdgeWidth, place.top, place.right, place.bottom},
    };
    for (int side = 0; side < 4; ++side) {
        HWND edge = edges_[side];
        // Set before the edge is shown, so that a tap on it finds the new item.
        SetWindowLongPtr(edge, kItemIndex, reinterpret_cast<LONG_PTR>(item));
        MoveWindow(edge, sides[side].left, sides[side].top, sides[side].right - sides[side].left,
                   sides[side].bottom - sides[side].top, TRUE);
        // Shows the edge without activating it.
        ShowWindow(edge, SW_SHOWNA);
        InvalidateRect(edge, nullptr, FALSE);
    }
}

} // namespace ce::today
