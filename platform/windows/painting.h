#pragma once

#include <functional>
#include <memory>

#include "drawing/region.h"
#include "drawing/surface.h"
#include "windows/window.h"

namespace ce::windows {

// Where a window's client area lies in its top-level window's surface.
POINT ClientOriginInSurface(const Window& window);
// The part of a window's client area that shows, in surface pixels: inside
// every ancestor, not under a sibling above it, and, when asked, not under its
// own children.
gdi::Region VisibleClientRegion(const Window& window, bool excludeChildren);

// The top-level window that holds a window's pixels, and those pixels.
std::shared_ptr<Window> TopLevelOf(const Window& window);
std::shared_ptr<gdi::Surface> SurfaceOf(HWND window);

// Invalidates a window's whole client area and those of all its descendants.
void InvalidateTree(HWND window, bool erase);
// Invalidates what a window covered in its parent and the siblings below it,
// after it was hidden, moved or destroyed. The rectangle is in the parent's
// client coordinates.
void ExposeParentArea(HWND parent, const RECT& rect);

// The next window of the calling thread that waits for WM_PAINT, parents
// before children; null when none.
HWND NextWindowToPaint();

// Called after pixels of a top-level window changed, so that a display can
// show them. The display sets it; tests may too.
void SetPresentHook(std::function<void(HWND)> hook);
void Present(HWND topLevel);

// How many times BeginPaint was called for the window so far; 0 for none.
unsigned PaintCount(HWND window);

// Draws the frame around a child window's client area, if it has one.
void DrawFrame(const Window& window);

} // namespace ce::windows
