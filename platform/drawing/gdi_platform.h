// GDI entry points for the rest of the platform (window manager, resources)
// and for tests.
#pragma once

#include <cstddef>
#include <memory>

#include "drawing/region.h"
#include "drawing/surface.h"
#include "wingdi.h"

namespace ce::gdi {

// A DC that draws into a window's part of a surface: logical (0,0) is the
// surface pixel at origin, and drawing stays inside clip (surface pixels).
// Null for a null surface. Release it with ReleaseSurfaceDC (or DeleteDC).
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region& clip);
bool ReleaseSurfaceDC(HDC dc);
// Replaces a window DC's clip; false for a memory DC or a stale handle.
bool SetSurfaceDCClip(HDC dc, const Region& clip);

// The pixels a DC draws into now, or a bitmap's pixels; null for a stale handle.
std::shared_ptr<Surface> SurfaceOf(HDC dc);
std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap);
// A bitmap that owns the given pixels.
HBITMAP CreateBitmapFromSurface(std::shared_ptr<Surface> surface);

// A bitmap resource: BITMAPINFOHEADER, palette or masks, rows. Null on bad data.
HBITMAP CreateBitmapFromDib(const BYTE* bytes, std::size_t size);

// GDI objects and DCs that are neither stock nor deleted.
std::size_t LiveObjectCount();
// Deletes every non-stock object and DC and empties the font caches.
void ResetGdiState();

} // namespace ce::gdi
