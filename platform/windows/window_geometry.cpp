// Where windows are: moving them, their window and client rectangles,
// mapping points between them, and the window under a point.
#include <algorithm>

#include "windows/painting.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::Window;
using ce::windows::WindowManager;

namespace {

// Origin of a window's client area in screen coordinates.
POINT ClientOrigin(const Window& window)
{
    // Adds up rectangle corners and frames to the top-level, whose rectangle is in screen
    // coordinates. A top-level at (10, 20) with a frame of 2 has its client origin at (12, 22); a
    // child in it at (5, 5) with a frame of 1 has (6, 6) + (12, 22) = (18, 28).
    POINT origin{window.rect.left + ce::windows::FrameWidth(window), window.rect.top + ce::windows::FrameWidth(window)};
    if (window.style & WS_CHILD) {
        if (auto parent = FindWindowObject(window.parent)) {
            POINT parentOrigin = ClientOrigin(*parent);
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    return origin;
}

} // namespace

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    // Kept before it is overwritten: the uncovered area and both comparisons below need it.
    RECT old = object->rect;
    object->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (object->style & WS_VISIBLE) {
        // Only a child uncovers pixels of a shared surface; a top-level window has its own. The
        // new rectangle is already in place, so the invalidation covers the new client area.
        if (object->style & WS_CHILD)
            ce::windows::ExposeParentArea(object->parent, old);
        ce::windows::InvalidateTree(window, true);
    }
    if (old.left != x || old.top != y)
        SendMessage(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if (old.right - old.left != width || old.bottom - old.top != height) {
        // WM_SIZE carries the client size, not the window's: 100 by 80 with a frame of 2 reports
        // 96 by 76. It is read after WM_MOVE was handled, so it includes a change that handler
        // made.
        RECT client{};
        GetClientRect(window, &client);
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    auto object = FindWindowObject(window);
    if (!object || rect == nullptr)
        return FALSE;
    // The frame comes off both sides, and the size stops at zero: 3 wide with a frame of 2 would
    // be -1.
    int frame = ce::windows::FrameWidth(*object);
    *rect = RECT{0, 0, std::max<LONG>(object->rect.right - object->rect.left - 2 * frame, 0),
                 std::max<LONG>(object->rect.bottom - object->rect.top - 2 * frame, 0)};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle)
{
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The reverse of GetClientRect, from the styles alone: with a frame of 2, {0, 0, 96, 76} grows
    // to {-2, -2, 98, 78}, which is 100 by 80. It cannot know of a window marked frameless.
    int frame = ce::windows::FrameWidthFor(style, exStyle);
    *rect = RECT{rect->left - frame, rect->top - frame, rect->right + frame, rect->bottom + frame};
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    auto object = FindWindowObject(window);
    if (!object || rect == nullptr)
        return FALSE;
    *rect = object->rect;
    // A top-level's rectangle is in screen coordinates already; a child's needs its parent's
    // client origin added.
    if (object->style & WS_CHILD) {
        if (auto parent = FindWindowObject(object->parent)) {
            POINT origin = ClientOrigin(*parent);
            rect->left += origin.x;
            rect->right += origin.x;
            rect->top += origin.y;
            rect->bottom += origin.y;
        }
    }
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    // A null window stands for the screen, whose origin is (0, 0).
    POINT fromOrigin{0, 0};
    POINT toOrigin{0, 0};
    if (from != nullptr) {
        auto object = FindWindowObject(from);
        if (!object)
            return 0;
        fromOrigin = ClientOrigin(*object);
    }
    if (to != nullptr) {
        auto object = FindWindowObject(to);
        if (!object)
            return 0;
        toOrigin = ClientOrigin(*object);
    }
    // From an origin of (12, 22) to one of (18, 28) the shift is (-6, -6), so the point (10, 10)
    // becomes (4, 4).
    LONG dx = fromOrigin.x - toOrigin.x;
    LONG dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed as two 16-bit halves, so -6 travels as 0xFFFA and must be read back as
    // signed. Zero is returned both for a window not found and for equal origins.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    auto object = FindWindowObject(window);
    if (!object || point == nullptr)
        return FALSE;
    POINT origin = ClientOrigin(*object);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    auto object = FindWindowObject(window);
    if (!object || point == nullptr)
        return FALSE;
    POINT origin = ClientOrigin(*object);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// Looks at direct children only, with the point in the parent's client coordinates. Null means
// outside the client area; the parent itself means that no visible child is there.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    auto object = FindWindowObject(parent);
    if (!object)
        return nullptr;
    RECT client{};
    GetClientRect(parent, &client);
    if (point.x < client.left || point.y < client.top || point.x >= client.right || point.y >= client.bottom)
        return nullptr;
    // Earlier children lie above later ones.
    for (HWND handle : object->children) {
        auto child = FindWindowObject(handle);
        // A child's rectangle includes its frame, so a point on the frame hits the child. The
        // right and bottom edges lie outside.
        if (child && (child->style & WS_VISIBLE) && point.x >= child->rect.left && point.x < child->rect.right &&
            point.y >= child->rect.top && point.y < child->rect.bottom)
            return handle;
    }
    return parent;
}

HWND WindowFromPoint(POINT point)
{
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (!(top->style & WS_VISIBLE) || top->minimized)
            continue;
        const RECT& r = top->rect;
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        HWND found = top->handle;
        // Goes down one level a turn, mapping the screen point afresh for each window. It ends
        // when the point is on the window's own frame (null) or on no child (the window itself).
        for (;;) {
            POINT local = point;
            ScreenToClient(found, &local);
            HWND child = ChildWindowFromPoint(found, local);
            if (child == nullptr || child == found)
                return found;
            found = child;
        }
    }
    return nullptr;
}
