/*
 * Works out which pixels a window may draw on, and carries a change from invalidation to the
 * display. InvalidateRect adds to a window's update region and wakes its queue, NextWindowToPaint
 * finds a shown window whose region is not empty, BeginPaint turns that region into a clip and
 * empties it, and EndPaint hands the result to the present hook. A top-level window and its
 * descendants share one surface, whose origin is the top-level's outer corner. Update regions are
 * in client coordinates, so they are shifted by the client origin before they meet the visible
 * region.
 */
#include "windows/painting.h"

#include <algorithm>

#include "drawing/gdi_platform.h"
#include "style/colors.h"
#include "windows/message_queue.h"
#include "windows/window_manager.h"
#include "wingdi.h"

namespace ce::windows {

namespace {

// One hook serves the whole process; as a function's static it is built on first use, whatever the
// order of other static set-up.
std::function<void(HWND)>& PresentHook()
{
    static std::function<void(HWND)> hook;
    return hook;
}

RECT Offset(RECT rect, LONG dx, LONG dy)
{
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The window's rectangle (frame included) in its top-level's surface.
RECT WindowRectInSurface(const Window& window)
{
    // The surface starts at the top-level's own outer corner, so its place on the screen drops
    // out: {50, 60, 150, 160} becomes {0, 0, 100, 100}.
    if (!(window.style & WS_CHILD))
        return RECT{0, 0, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top};
    auto parent = FindWindowObject(window.parent);
    if (!parent)
        return RECT{};
    // A child's rectangle counts from its parent's client area. ClientOriginInSurface comes back
    // here for the parent, so the calls climb to the top-level and add each frame on the way.
    POINT origin = ClientOriginInSurface(*parent);
    return Offset(window.rect, origin.x, origin.y);
}

RECT ClientRectInSurface(const Window& window)
{
    RECT outer = WindowRectInSurface(window);
    int frame = FrameWidth(window);
    // The right and bottom never fall before the left and top: a window 3 wide with a frame of 2
    // gives left 2 and right max(2, 1) = 2, which is empty, not inverted.
    return RECT{outer.left + frame, outer.top + frame, std::max(outer.left + frame, outer.right - frame),
                std::max(outer.top + frame, outer.bottom - frame)};
}

bool Shows(const Window& window)
{
    return (window.style & WS_VISIBLE) && !window.destroyed;
}

// Every window up to the top-level must show, and the top-level must not be minimised. A chain
// that breaks at a missing parent counts as not shown.
bool ShowsOnScreen(const Window& window)
{
    for (const Window* w = &window;;) {
        if (!Shows(*w))
            return false;
        if (!(w->style & WS_CHILD))
            return !w->minimized;
        auto parent = FindWindowObject(w->parent);
        if (!parent)
            return false;
        w = parent.get();
    }
}

// Searches depth first, the window before its children. A hidden window ends the search of its
// whole branch, so update regions in there stay until it shows again. The thread is checked for
// each window, so a child is still reached below a parent of another thread.
HWND FindPaintable(const Window& window, std::thread::id thread)
{
    if (!Shows(window))
        return nullptr;
    if (window.thread == thread && !window.update.Empty())
        return window.handle;
    for (HWND child : window.children)
        if (auto object = FindWindowObject(child))
            if (HWND found = FindPaintable(*object, thread))
                return found;
    return nullptr;
}

} // namespace

POINT ClientOriginInSurface(const Window& window)
{
    RECT client = ClientRectInSurface(window);
    return POINT{client.left, client.top};
}

gdi::Region VisibleClientRegion(const Window& window, bool excludeChildren)
{
    gdi::Region visible(ClientRectInSurface(window));
    // Inside every ancestor's client area, and not under a sibling above it:
    // siblings lie in creation order from the top down, as a dialog's
    // controls lie in template order.
    for (const Window* w = &window; w->style & WS_CHILD;) {
        auto parent = FindWindowObject(w->parent);
        // A child cut off from its parent has no place on a surface, so nothing of it is visible.
        if (!parent)
            return gdi::Region();
        visible.Intersect(ClientRectInSurface(*parent));
        // Only siblings listed before the window cover it: with children A, B and C, B loses A's
        // rectangle and keeps what it shares with C. The same is done for each ancestor, as what
        // covers a parent covers its children.
        for (HWND sibling : parent->children) {
            if (sibling == w->handle)
                break;
            if (auto object = FindWindowObject(sibling); object && Shows(*object))
                visible.Subtract(WindowRectInSurface(*object));
        }
        w = parent.get();
    }
    if (excludeChildren)
        for (HWND child : window.children)
            if (auto object = FindWindowObject(child); object && Shows(*object))
                visible.Subtract(WindowRectInSurface(*object));
    return visible;
}

// Starts from a look-up by handle, to get a shared hold from a plain reference. Null when the
// window or one of its ancestors is not found.
std::shared_ptr<Window> TopLevelOf(const Window& window)
{
    auto current = FindWindowObject(window.handle);
    while (current && (current->style & WS_CHILD))
        current = FindWindowObject(current->parent);
    return current;
}

std::shared_ptr<gdi::Surface> SurfaceOf(HWND window)
{
    auto object = FindWindowObject(window);
    if (!object)
        return nullptr;
    auto top = TopLevelOf(*object);
    if (!top)
        return nullptr;
    int width = top->rect.right - top->rect.left;
    int height = top->rect.bottom - top->rect.top;
    // The surface is made on first need and replaced when the window's size has changed. A new one
    // holds only the face colour and none of the old pixels, so a resized window must be painted
    // again, which MoveWindow sees to for a visible one.
    if (!top->surface || top->surface->Width() != std::max(width, 1) || top->surface->Height() != std::max(height, 1))
        top->surface = std::make_shared<gdi::Surface>(width, height, gdi::ToPixel(GetSysColor(style::WindowFace())));
    return top->surface;
}

// Children keep update regions of their own, so marking the parent alone would leave them
// unpainted.
void InvalidateTree(HWND window, bool erase)
{
    InvalidateRect(window, nullptr, erase);
    if (auto object = FindWindowObject(window))
        for (HWND child : object->children)
            InvalidateTree(child, erase);
}

void ExposeParentArea(HWND parent, const RECT& rect)
{
    auto object = FindWindowObject(parent);
    if (!object)
        return;
    InvalidateRect(parent, &rect, TRUE);
    for (HWND child : object->children) {
        auto sibling = FindWindowObject(child);
        if (!sibling || !Shows(*sibling))
            continue;
        // Both rectangles are in the parent's client coordinates, so they compare directly. Edges
        // that only touch do not count: an area ending at 50 and a sibling starting at 50 give 50
        // < 50, which is false. A sibling that overlaps is invalidated whole.
        RECT overlap{std::max(rect.left, sibling->rect.left), std::max(rect.top, sibling->rect.top),
                     std::min(rect.right, sibling->rect.right), std::min(rect.bottom, sibling->rect.bottom)};
        if (overlap.left < overlap.right && overlap.top < overlap.bottom)
            InvalidateTree(child, true);
    }
}

HWND NextWindowToPaint()
{
    auto thread = std::this_thread::get_id();
    for (const auto& top : WindowManager::Instance().TopLevelWindows())
        if (!top->minimized)
            if (HWND found = FindPaintable(*top, thread))
                return found;
    return nullptr;
}

unsigned PaintCount(HWND window)
{
    auto object = FindWindowObject(window);
    return object ? object->paintCount : 0;
}

void SetPresentHook(std::function<void(HWND)> hook)
{
    PresentHook() = std::move(hook);
}

void Present(HWND topLevel)
{
    // Calling an empty std::function throws, so without a hook this does nothing.
    if (PresentHook())
        PresentHook()(topLevel);
}

void DrawFrame(const Window& window)
{
    int frame = FrameWidth(window);
    if (frame == 0)
        return;
    auto surface = SurfaceOf(window.handle);
    if (!surface)
        return;
    // A child's frame shows where the child itself shows within its
    // parent; a top-level window's lies along its own surface's edges.
    gdi::Region clip(WindowRectInSurface(window));
    if (window.style & WS_CHILD) {
        auto parent = FindWindowObject(window.parent);
        if (!parent)
            return;
        // Children are not cut out here: this window is one of them, and its frame would go too.
        clip.Intersect(VisibleClientRegion(*parent, false));
    }
    // Taking out the client area leaves just the ring of the frame, so the drawing below cannot
    // touch the content.
    clip.Subtract(ClientRectInSurface(window));
    RECT outer = WindowRectInSurface(window);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{outer.left, outer.top}, clip);
    RECT box{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    FrameRect(dc, &box, GetSysColorBrush(style::Line()));
    // A wider frame gets a second line one pixel further in: for a 100 by 40 window, from {1, 1,
    // 99, 39}.
    if (frame > style::kBorderFrame) {
        RECT inner{1, 1, box.right - 1, box.bottom - 1};
        FrameRect(dc, &inner, GetSysColorBrush(style::EdgeShadow()));
    }
    gdi::ReleaseSurfaceDC(dc);
}

} // namespace ce::windows

using ce::windows::FindWindowObject;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    auto object = FindWindowObject(window);
    if (!object) {
        // A null window stands for every window.
        if (window == nullptr) {
            // The rectangle is ignored in this case, as it belongs to no one window's coordinates.
            for (const auto& top : ce::windows::WindowManager::Instance().TopLevelWindows())
                ce::windows::InvalidateTree(top->handle, erase);
            return TRUE;
        }
        return FALSE;
    }
    RECT client{};
    GetClientRect(window, &client);
    ce::gdi::Region area(client);
    if (rect != nullptr)
        area.Intersect(*rect);
    if (area.Empty())
        return TRUE;
    object->update.Union(area);
    // The flag is only ever set here, so a later call without erase does not cancel an erase
    // already asked for.
    if (erase)
        object->eraseNeeded = true;
    object->queue->Wake();
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    if (rect == nullptr)
        object->update = ce::gdi::Region();
    else
        object->update.Subtract(*rect);
    // While any part is still invalid the erase stays due.
    if (object->update.Empty())
        object->eraseNeeded = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    // The bounding box may cover more than the region itself, as when two far corners are invalid.
    if (rect != nullptr)
        *rect = object->update.Bounds();
    return !object->update.Empty();
}

BOOL UpdateWindow(HWND window)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    // The message goes straight to the window procedure, not through the posted messages. A window
    // that does not show keeps its region for later.
    if (!object->update.Empty() && ce::windows::ShowsOnScreen(*object))
        SendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    auto object = FindWindowObject(window);
    if (!object || paint == nullptr)
        return nullptr;
    auto surface = ce::windows::SurfaceOf(window);
    POINT origin = ce::windows::ClientOriginInSurface(*object);
    ce::gdi::Region clip = object->update;
    // The update region moves to surface pixels before it meets the visible region: with a client
    // origin of (10, 30), {0, 0, 20, 20} becomes {10, 30, 30, 50}.
    clip.Offset(origin.x, origin.y);
    clip.Intersect(ce::windows::VisibleClientRegion(*object, true));
    if (!ce::windows::ShowsOnScreen(*object))
        clip = ce::gdi::Region();
    bool erase = object->eraseNeeded;
    *paint = PAINTSTRUCT{};
    paint->rcPaint = object->update.Bounds();
    // Emptied before the erase message and the program's drawing, so that what they invalidate
    // waits for another WM_PAINT. If it were never emptied, NextWindowToPaint would find this
    // window again and again.
    object->update = ce::gdi::Region();
    object->eraseNeeded = false;
    ++object->paintCount;
    ce::windows::DrawFrame(*object);
    HDC dc = ce::gdi::CreateSurfaceDC(surface, origin, clip);
    paint->hdc = dc;
    paint->fErase = erase ? TRUE : FALSE;
    // A procedure that returns zero has not erased, so fErase stays TRUE and tells the program to
    // do it.
    if (erase && dc != nullptr)
        paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint == nullptr)
        return FALSE;
    ce::gdi::ReleaseSurfaceDC(paint->hdc);
    // The update region was already emptied by BeginPaint; what remains is to show the pixels,
    // which the top-level holds.
    if (auto object = FindWindowObject(window))
        if (auto top = ce::windows::TopLevelOf(*object))
            ce::windows::Present(top->handle);
    return TRUE;
}

HDC GetDC(HWND window)
{
    auto object = FindWindowObject(window);
    if (!object)
        return nullptr;
    auto surface = ce::windows::SurfaceOf(window);
    // The update region plays no part here and is not emptied, so drawing through this DC does not
    // stand in for a WM_PAINT.
    ce::gdi::Region clip =
        ce::windows::ShowsOnScreen(*object) ? ce::windows::VisibleClientRegion(*object, true) : ce::gdi::Region();
    return ce::gdi::CreateSurfaceDC(surface, ce::windows::ClientOriginInSurface(*object), clip);
}

int ReleaseDC(HWND window, HDC dc)
{
    // Nothing is presented for a DC that could not be released.
    if (!ce::gdi::ReleaseSurfaceDC(dc))
        return 0;
    if (auto object = FindWindowObject(window))
        if (auto top = ce::windows::TopLevelOf(*object))
            ce::windows::Present(top->handle);
    return 1;
}
