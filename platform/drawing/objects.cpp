// Creating, selecting, reading and deleting GDI objects.
#include <algorithm>
#include <cstring>

#include "drawing/font_cache.h"
#include "drawing/gdi_access.h"
#include "drawing/gdi_platform.h"
#include "drawing/sys_colors.h"

namespace ce::gdi {
namespace {

HandleTable& Handles()
{
    return HandleTable::Instance();
}

constexpr int kMaxBitmapSide = 16384;

// Lets a BOOL function set the error and fail in one return statement.
bool Refuse(DWORD error)
{
    SetLastError(error);
    return false;
}

// Tells which selection slot of a DC an object belongs in. Kinds that cannot be selected, such as
// device contexts and icons, give nothing, and SelectObject refuses them.
std::optional<Slot> SlotOf(const GdiObject& object)
{
    if (std::holds_alternative<Brush>(object.body))
        return Slot::Brush;
    if (std::holds_alternative<Pen>(object.body))
        return Slot::Pen;
    if (std::holds_alternative<Font>(object.body))
        return Slot::Font;
    if (std::holds_alternative<Bitmap>(object.body))
        return Slot::Bitmap;
    return std::nullopt;
}

// The cast is unchecked, so the caller has to name the handle type that matches the body.
template <typename Handle>
Handle Add(GdiObject::Body body)
{
    return static_cast<Handle>(Handles().Add(std::move(body)));
}

// Follows the GetObject contract: a null buffer asks for the full size, and a short buffer gets
// the leading bytes. With a size of 8 and a larger structure, 8 bytes are copied and 8 is
// returned.
template <typename T>
int CopyOut(const T& value, int size, LPVOID buffer)
{
    if (!buffer)
        return static_cast<int>(sizeof(T));
    if (size <= 0)
        return 0;
    const std::size_t count = std::min(sizeof(T), static_cast<std::size_t>(size));
    std::memcpy(buffer, &value, count);
    return static_cast<int>(count);
}

} // namespace

// Accepts a real brush handle or a system colour index tagged with SYS_COLOR_INDEX_FLAG. The brush
// is returned by value, so it stays usable after the handle is deleted.
std::optional<Brush> ResolveBrush(HBRUSH brush)
{
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Clearing the low 16 bits leaves the tag alone: the flag plus 5 matches and asks for system
    // colour 5. Such a value is no table handle, so it must be caught before the lookup.
    if ((value & ~std::uintptr_t(0xFFFF)) == SYS_COLOR_INDEX_FLAG) {
        if (const auto color = SysColor(static_cast<int>(value & 0xFFFF)))
            return Brush{*color, false};
        return std::nullopt;
    }
    if (const auto found = Handles().Find<Brush>(brush))
        return *found;
    return std::nullopt;
}

// A font that carries its sized form skips the cache; one without it is looked up by its LOGFONT
// on each call.
std::shared_ptr<const SizedFont> FontFor(const Font& font)
{
    if (font.sized)
        return font.sized;
    return FontCache::Instance().Get(font.logFont);
}

// The result shares ownership of the surface, so the pixels outlive a deletion of the bitmap.
std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap)
{
    const auto found = Handles().Find<Bitmap>(bitmap);
    return found ? found->surface : nullptr;
}

HBITMAP CreateBitmapFromSurface(std::shared_ptr<Surface> surface)
{
    if (!surface)
        return nullptr;
    return Add<HBITMAP>(Bitmap{std::move(surface)});
}

std::size_t LiveObjectCount()
{
    return Handles().LiveCount();
}

// Fonts still held elsewhere keep their sized form through their own shared pointer when the cache
// is cleared.
void ResetGdiState()
{
    Handles().Reset();
    FontCache::Instance().Clear();
}

} // namespace ce::gdi

using namespace ce::gdi;

HGDIOBJ GetStockObject(int object)
{
    if (object == HandleTable::kStockBitmap)
        return nullptr; // internal slot, not a public stock object
    // Numbers from kSysColorBase up name system colour brushes in the same table. Stock would look
    // up 105 as colour 5, but this public call must not hand it out.
    if (object >= HandleTable::kSysColorBase)
        return nullptr;
    return Handles().Stock(object);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return Add<HBRUSH>(Brush{color & 0xFFFFFFu, false});
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Dashes exist only for thin pens; wider ones draw solid.
    if (width > 1 && style == PS_DASH)
        style = PS_SOLID;
    // The width is forced into 1 to 256: 0 and negative widths become 1, and 300 becomes 256.
    return Add<HPEN>(Pen{style, std::clamp(width, 1, 256), color & 0xFFFFFFu});
}

HFONT CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Font font{*logFont, nullptr};
    // The caller's name may fill the array without a terminator. It is cut here, before the cache
    // receives the LOGFONT.
    font.logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    font.sized = FontCache::Instance().Get(font.logFont);
    return Add<HFONT>(std::move(font));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // The DC is checked but its format is not used, and a null DC is accepted.
    if (dc && !FindDC(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero size gives a 1x1 bitmap, as the platform does.
    if (width == 0 || height == 0)
        width = height = 1;
    return Add<HBITMAP>(Bitmap{std::make_shared<Surface>(width, height)});
}

// Takes 1-bit or 32-bit source pixels in one plane and stores both as full pixels, so GetObject
// later reports 32 bits even for a monochrome source. With null bits no pixels are copied.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0)
        width = height = 1;
    auto surface = std::make_shared<Surface>(width, height);
    if (bits) {
        const auto* bytes = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Pixel pixel = 0;
                if (bitsPerPixel == 1) {
                    // Monochrome rows are padded to 16 bits; a set bit is white.
                    const std::size_t stride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by
                    // 5. A row 17 pixels wide takes 4 bytes.
                    const bool set = (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    pixel = set ? 0xFFFFFF : 0;
                } else {
                    std::uint32_t value = 0;
                    // These rows have no padding, so pixel (2, 1) of a 10-wide bitmap starts at
                    // byte 48. Copying avoids any demand on the alignment of the caller's buffer.
                    std::memcpy(&value, bytes + (static_cast<std::size_t>(y) * width + x) * 4, 4);
                    pixel = value & 0xFFFFFF;
                }
                surface->Set(x, y, pixel);
            }
        }
    }
    return Add<HBITMAP>(Bitmap{std::move(surface)});
}

// Pins the new object before releasing the old one, so a refused selection leaves the DC as it
// was. On success it returns the handle that was selected before, which callers use to restore the
// DC.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    const auto context = FindDC(dc);
    const auto target = Handles().Find(object);
    if (!context || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto slot = SlotOf(*target);
    // Bitmaps can go into memory DCs alone, since selecting one changes the surface that the DC
    // draws on.
    if (!slot || (*slot == Slot::Bitmap && !context->IsMemory())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DeviceContext::Selection& selection = context->Selected(*slot);
    // Needed for correctness as well as speed: a bitmap already selected here has a selection
    // count of 1, so the test below would refuse it.
    if (selection.handle == object)
        return object;
    // A bitmap can be selected into one DC at a time; stock ones anywhere.
    auto pinned = Handles().PinIf(object, [&](const GdiObject& candidate) {
        // Testing the count and raising it happen under one lock, so two DCs cannot both see 0 and
        // take the same bitmap.
        return *slot != Slot::Bitmap || candidate.stock || candidate.selections == 0;
    });
    // Reached when a bitmap is busy in another DC, or when the object was deleted after the lookup
    // above.
    if (!pinned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (*slot == Slot::Bitmap)
        context->Retarget(std::get<Bitmap>(pinned->body).surface);
    HGDIOBJ previous = selection.handle;
    Handles().Unpin(selection.object);
    selection.handle = object;
    selection.object = std::move(pinned);
    return previous;
}

// A selected object is refused and stays alive; the caller has to select something else into the
// DC before trying again. Device contexts and icons count as invalid here, as they have their own
// calls.
BOOL DeleteObject(HGDIOBJ object)
{
    switch (Handles().RemoveDrawingObject(object)) {
    case HandleTable::Removal::Removed:
    case HandleTable::Removal::Stock: // deleting a stock object is harmless
        return TRUE;
    case HandleTable::Removal::Selected:
        return Refuse(ERROR_INVALID_PARAMETER);
    case HandleTable::Removal::Invalid:
        break;
    }
    return Refuse(ERROR_INVALID_HANDLE);
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer)
{
    const auto found = Handles().Find(object);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (const auto* bitmap = std::get_if<Bitmap>(&found->body)) {
        // Describes the stored surface, not the format the bitmap was created from. A width of 10
        // gives 40 bytes a row, and the pixel pointer stays null.
        BITMAP info{};
        info.bmWidth = bitmap->surface->Width();
        info.bmHeight = bitmap->surface->Height();
        info.bmWidthBytes = info.bmWidth * 4;
        info.bmPlanes = 1;
        info.bmBitsPixel = 32;
        return CopyOut(info, size, buffer);
    }
    if (const auto* brush = std::get_if<Brush>(&found->body))
        return CopyOut(LOGBRUSH{brush->hollow ? UINT(BS_NULL) : UINT(BS_SOLID), brush->color, 0}, size, buffer);
    if (const auto* pen = std::get_if<Pen>(&found->body))
        return CopyOut(LOGPEN{UINT(pen->style), POINT{pen->width, 0}, pen->color}, size, buffer);
    if (const auto* font = std::get_if<Font>(&found->body))
        return CopyOut(font->logFont, size, buffer);
    // Device contexts and icons have no structure to copy out, so their handles fail like unknown
    // ones.
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Both an unknown handle and a kind without a type code, such as an icon, give 0, and the last
// error is left alone.
DWORD GetObjectType(HGDIOBJ object)
{
    const auto found = Handles().Find(object);
    if (!found)
        return 0;
    if (std::holds_alternative<Brush>(found->body))
        return OBJ_BRUSH;
    if (std::holds_alternative<Pen>(found->body))
        return OBJ_PEN;
    if (std::holds_alternative<Font>(found->body))
        return OBJ_FONT;
    if (std::holds_alternative<Bitmap>(found->body))
        return OBJ_BITMAP;
    if (const auto* dc = std::get_if<DeviceContext>(&found->body))
        return dc->IsMemory() ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

// Returns the plain handle without adding a pin, so the object is protected from deletion just as
// long as it stays selected.
HGDIOBJ GetCurrentObject(HDC dc, UINT objectType)
{
    const auto context = FindDC(dc);
    if (!context)
        return nullptr;
    switch (objectType) {
    case OBJ_BRUSH:
        return context->Selected(Slot::Brush).handle;
    case OBJ_PEN:
        return context->Selected(Slot::Pen).handle;
    case OBJ_FONT:
        return context->Selected(Slot::Font).handle;
    case OBJ_BITMAP:
        return context->Selected(Slot::Bitmap).handle;
    default:
        return nullptr;
    }
}
