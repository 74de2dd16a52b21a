// Making and releasing device contexts, and their colour and mode state.
#include <utility>

#include "drawing/gdi_access.h"
#include "drawing/gdi_platform.h"

namespace ce::gdi {
namespace {

HandleTable& Handles()
{
    return HandleTable::Instance();
}

// Fills the slots of a fresh DC with the defaults: white brush, black pen,
// system font, and for a memory DC the 1x1 stock bitmap.
void SelectDefaults(DeviceContext& dc)
{
    const std::pair<Slot, int> defaults[] = {{Slot::Brush, WHITE_BRUSH},
                                             {Slot::Pen, BLACK_PEN},
                                             {Slot::Font, SYSTEM_FONT},
                                             {Slot::Bitmap, HandleTable::kStockBitmap}};
    for (const auto& [slot, number] : defaults) {
        // A window's DC keeps an empty bitmap slot, since it draws on the surface it was created
        // with.
        if (slot == Slot::Bitmap && !dc.IsMemory())
            continue;
        void* handle = Handles().Stock(number);
        // The pin lasts as long as the selection; DeleteDC unpins whatever each slot holds at that
        // time.
        dc.Selected(slot) = DeviceContext::Selection{handle, Handles().Pin(handle)};
    }
}

// Defaults are selected before the DC enters the table, so its handle never refers to a DC with
// unfilled slots.
HDC AddDC(DeviceContext dc)
{
    SelectDefaults(dc);
    return static_cast<HDC>(Handles().Add(std::move(dc)));
}

} // namespace

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region& clip)
{
    // The DeviceContext constructor reads the surface's bounds to cut the clip, so a null surface
    // has to stop here.
    if (!surface)
        return nullptr;
    return AddDC(DeviceContext(std::move(surface), origin, clip));
}

bool ReleaseSurfaceDC(HDC dc)
{
    return DeleteDC(dc) != FALSE;
}

bool SetSurfaceDCClip(HDC dc, const Region& clip)
{
    const auto context = FindDC(dc);
    // A memory DC is refused because its clip is the whole of its bitmap, as set by Retarget.
    if (!context || context->IsMemory())
        return false;
    context->SetClip(clip);
    return true;
}

// The caller shares ownership, so the surface stays alive even if the DC is deleted meanwhile.
std::shared_ptr<Surface> SurfaceOf(HDC dc)
{
    const auto context = FindDC(dc);
    return context ? context->Target() : nullptr;
}

} // namespace ce::gdi

using namespace ce::gdi;

// The argument is only checked, and null is accepted; nothing is copied from it. The new DC draws
// on the stock bitmap's surface, the same bitmap that AddDC puts in its slot, so target and
// selection agree from the start.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !FindDC(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto stockBitmap = Handles().Find<Bitmap>(Handles().Stock(HandleTable::kStockBitmap));
    return AddDC(DeviceContext::Memory(stockBitmap->surface));
}

BOOL DeleteDC(HDC dc)
{
    // Looked up before the removal, because the slots are still read after the handle has left the
    // table.
    const auto context = FindDC(dc);
    // Unpinning waits for a successful removal, so a failed call leaves the selections as they
    // were.
    if (!context || Handles().Remove<DeviceContext>(dc) != HandleTable::Removal::Removed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Objects that were selected here may be deleted from now on.
    for (Slot slot : {Slot::Brush, Slot::Pen, Slot::Font, Slot::Bitmap}) {
        Handles().Unpin(context->Selected(slot).object);
        context->Selected(slot) = {};
    }
    return TRUE;
}

// Returns the previous mode; 0 can mean failure because neither accepted mode is 0.
int SetBkMode(HDC dc, int mode)
{
    const auto context = FindDC(dc);
    if (!context || (mode != OPAQUE && mode != TRANSPARENT)) {
        SetLastError(context ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    return std::exchange(context->bkMode, mode);
}

int GetBkMode(HDC dc)
{
    const auto context = FindDC(dc);
    return context ? context->bkMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    const auto context = FindDC(dc);
    if (!context)
        return CLR_INVALID;
    // Clearing the top byte keeps a colour stored here from equalling CLR_INVALID, so the returned
    // old colour cannot be taken for a failure.
    return std::exchange(context->bkColor, color & 0xFFFFFFu);
}

COLORREF GetBkColor(HDC dc)
{
    const auto context = FindDC(dc);
    return context ? context->bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    const auto context = FindDC(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->textColor, color & 0xFFFFFFu);
}

COLORREF GetTextColor(HDC dc)
{
    const auto context = FindDC(dc);
    return context ? context->textColor : CLR_INVALID;
}

int GetDeviceCaps(HDC dc, int index)
{
    const auto context = FindDC(dc);
    if (!context)
        return 0;
    switch (index) {
    case HORZRES:
        // The size is that of the target surface, so a memory DC reports its bitmap's size.
        return context->Target()->Width();
    case VERTRES:
        return context->Target()->Height();
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    // An index not listed gives 0, the same result as an invalid handle.
    default:
        return 0;
    }
}
