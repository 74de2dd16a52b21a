/*
 * Does plain arithmetic on the caller's rectangles and keeps no state. Right and bottom edges lie
 * just outside the rectangle, so it is empty once right is no greater than left or bottom no
 * greater than top. Null pointers give FALSE with nothing written, except that IsRectEmpty takes
 * null as empty.
 */
#include <algorithm>

#include "winuser.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT destination, const RECT* source)
{
    if (destination == nullptr || source == nullptr)
        return FALSE;
    *destination = *source;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (rect == nullptr)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Negative amounts shrink and may turn the edges round: 0 to 4 inflated by -3 becomes 3 to 1,
// which IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (rect == nullptr)
        return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect)
{
    return rect == nullptr || rect->left >= rect->right || rect->top >= rect->bottom;
}

BOOL IntersectRect(LPRECT destination, const RECT* first, const RECT* second)
{
    if (destination == nullptr || first == nullptr || second == nullptr)
        return FALSE;
    // Worked out in a local first, so the destination may be one of the sources. For 0 to 10 and
    // 10 to 20 it gives 10 to 10, which is empty and is stored as all zeros.
    RECT result{std::max(first->left, second->left), std::max(first->top, second->top),
                std::min(first->right, second->right), std::min(first->bottom, second->bottom)};
    if (IsRectEmpty(&result)) {
        *destination = RECT{};
        return FALSE;
    }
    *destination = result;
    return TRUE;
}

BOOL UnionRect(LPRECT destination, const RECT* first, const RECT* second)
{
    if (destination == nullptr || first == nullptr || second == nullptr)
        return FALSE;
    // An empty rectangle is left out, not stretched to: joining 0,0,0,0 with 50,50,60,60 gives the
    // latter. When both are empty the second is copied and the result is FALSE.
    if (IsRectEmpty(first))
        *destination = *second;
    else if (IsRectEmpty(second))
        *destination = *first;
    else
        *destination = RECT{std::min(first->left, second->left), std::min(first->top, second->top),
                            std::max(first->right, second->right), std::max(first->bottom, second->bottom)};
    return !IsRectEmpty(destination);
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    return rect != nullptr && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

BOOL EqualRect(const RECT* first, const RECT* second)
{
    return first != nullptr && second != nullptr && first->left == second->left && first->top == second->top &&
           first->right == second->right && first->bottom == second->bottom;
}
