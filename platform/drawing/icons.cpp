// Icons from resource images: creating, drawing, destroying and reading them,
// and bitmaps from DIB resources.
#include <algorithm>

#include "drawing/dib.h"
#include "drawing/gdi_access.h"
#include "drawing/gdi_platform.h"
#include "drawing/icon_group.h"
#include "drawing/png_io.h"

using namespace ce::gdi;

namespace {

constexpr DWORD kIconFormat3 = 0x00030000;
constexpr DWORD kIconFormat2 = 0x00020000;
// Bounds requested sizes as well as decoded images. It also keeps the products in Scaled small:
// 1023 * 1024 fits an int easily.
constexpr int kMaxIconSide = 1024;

// Nearest-pixel resampling, so that mask bits stay bits.
DibImage Scaled(const DibImage& image, int width, int height)
{
    // Equal sizes need no resampling and give a plain copy.
    if (width == image.width && height == image.height)
        return image;
    DibImage result;
    result.width = width;
    result.height = height;
    result.hasAlpha = image.hasAlpha;
    result.argb.resize(std::size_t(width) * height);
    if (!image.mask.empty())
        result.mask.resize(result.argb.size());
    for (int y = 0; y < height; ++y) {
        // Multiplying before dividing keeps the fraction: from 16 rows to 32, row 5 reads source
        // row 5 * 16 / 32 = 2. As y stays below height, sy stays below image.height.
        const int sy = y * image.height / height;
        for (int x = 0; x < width; ++x) {
            const std::size_t from = std::size_t(sy) * image.width + x * image.width / width;
            const std::size_t to = std::size_t(y) * width + x;
            result.argb[to] = image.argb[from];
            if (!image.mask.empty())
                result.mask[to] = image.mask[from];
        }
    }
    return result;
}

// With alpha, just a value of 0 counts as transparent, so a half-transparent pixel is treated as
// opaque here. The mask is consulted when there is no alpha, and an image with neither is opaque
// throughout.
bool Transparent(const DibImage& image, std::size_t at)
{
    if (image.hasAlpha)
        return (image.argb[at] >> 24) == 0;
    return !image.mask.empty() && image.mask[at] != 0;
}

// Draws the image at its own size, so callers scale it beforehand. The rectangle goes in relative
// to the canvas origin while the visible parts come back in surface coordinates, which is why the
// origin is added for the lookup below.
void DrawImage(Canvas& canvas, int x, int y, const DibImage& image, UINT flags)
{
    const POINT origin = canvas.Origin();
    const LONG deviceX = x + origin.x;
    const LONG deviceY = y + origin.y;
    Surface& surface = canvas.Target();
    canvas.ForEachVisible(RECT{x, y, x + image.width, y + image.height}, [&](const RECT& part) {
        for (LONG py = part.top; py < part.bottom; ++py) {
            auto row = surface.Row(py);
            for (LONG px = part.left; px < part.right; ++px) {
                // Maps a surface pixel back into the image. For a 16-pixel-wide image at device
                // (10, 20), the pixel (13, 22) reads index 2 * 16 + 3 = 35.
                const std::size_t at = std::size_t(py - deviceY) * image.width + (px - deviceX);
                const Pixel color = image.argb[at] & 0xFFFFFFu;
                Pixel& pixel = row[px];
                // DI_NORMAL is DI_IMAGE and DI_MASK together, so both bits must be tested first;
                // otherwise the DI_IMAGE branch would take normal drawing and ignore transparency.
                if ((flags & DI_NORMAL) == DI_NORMAL) {
                    if (image.hasAlpha)
                        pixel = Blend(pixel, color, image.argb[at] >> 24);
                    else if (!image.mask.empty() && image.mask[at])
                        pixel ^= color; // AND keeps the screen, XOR applies the image
                    else
                        pixel = color;
                } else if (flags & DI_IMAGE) {
                    pixel = color;
                } else if (flags & DI_MASK) {
                    // The mask alone blackens the opaque pixels and leaves the transparent ones as
                    // they are.
                    if (!Transparent(image, at))
                        pixel = 0;
                }
            }
        }
    });
}

} // namespace

namespace ce::gdi {

// Null bytes give a null handle without touching the last error, while data that cannot be decoded
// sets ERROR_INVALID_DATA. The top byte of each pixel is cleared, so alpha does not reach the
// bitmap.
HBITMAP CreateBitmapFromDib(const BYTE* bytes, std::size_t size)
{
    if (!bytes)
        return nullptr;
    const auto image = DecodeDib(std::span<const std::uint8_t>(bytes, size));
    if (!image) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto surface = std::make_shared<Surface>(image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        auto row = surface->Row(y);
        for (int x = 0; x < image->width; ++x)
            row[x] = image->argb[std::size_t(y) * image->width + x] & 0xFFFFFFu;
    }
    return CreateBitmapFromSurface(std::move(surface));
}

} // namespace ce::gdi

// Checks the arguments, takes the hot spot off a cursor image, decodes the rest as PNG or DIB and
// stores the result already scaled. A later draw with zero sizes therefore uses the size settled
// here.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int width, int height, UINT flags)
{
    if (!bits || (version != kIconFormat3 && version != kIconFormat2) || width < 0 || height < 0 ||
        width > kMaxIconSide || height > kMaxIconSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::span<const std::uint8_t> data(bits, size);
    POINT hotspot{0, 0};
    if (!icon) {
        // A cursor image starts with its hot spot.
        if (data.size() < 4) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        // Two little-endian words: the bytes 5, 0, 7, 0 give the point (5, 7).
        hotspot = POINT{data[0] | data[1] << 8, data[2] | data[3] << 8};
        data = data.subspan(4);
    }
    auto image = IsPng(data) ? DecodePng(data) : DecodeIconDib(data);
    // The arguments were checked above, but these sizes come from the data itself, and the PNG
    // decoder accepts sides far beyond the icon limit.
    if (!image || image->width > kMaxIconSide || image->height > kMaxIconSide) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Each side is settled on its own, so a caller may fix the width and leave the height to the
    // image.
    if (width == 0)
        width = (flags & LR_DEFAULTSIZE) ? kSystemIconSize : image->width;
    if (height == 0)
        height = (flags & LR_DEFAULTSIZE) ? kSystemIconSize : image->height;
    // An icon has no stored hot spot and gets its centre, (16, 16) at 32x32. This has to follow
    // the lines above, which replace zero sizes.
    if (icon)
        hotspot = POINT{width / 2, height / 2};
    Icon object{Scaled(*image, width, height), icon != FALSE, hotspot};
    return static_cast<HICON>(HandleTable::Instance().Add(std::move(object)));
}

int LookupIconIdFromDirectoryEx(PBYTE directory, BOOL icon, int width, int height, UINT flags)
{
    if (!directory)
        return 0;
    (void)flags;
    // The header and entries tell their own length; refuse counts beyond it.
    const std::size_t count = directory[4] | directory[5] << 8;
    const std::size_t size = 6 + 14 * count;
    const auto id = PickIconFromGroup(std::span<const std::uint8_t>(directory, size), icon != FALSE, width, height);
    // A result of 0 tells the caller that no image was picked.
    return id ? *id : 0;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFreeBrush, UINT flags)
{
    (void)step;
    const auto context = FindDC(dc);
    // The shared pointer keeps the icon's pixels alive until drawing ends, even if its handle is
    // destroyed meanwhile.
    const auto found = HandleTable::Instance().Find<Icon>(icon);
    if (!context || !found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DibImage& own = found->image;
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? kSystemIconSize : own.width;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? kSystemIconSize : own.height;
    // Runs after zeros are replaced, so the icon's own size passes through the same limits as a
    // requested one.
    if (width < 0 || height < 0 || width > kMaxIconSide || height > kMaxIconSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Canvas canvas = context->MakeCanvas();
    // The fill must come before the image, so that transparent pixels show the brush. A hollow or
    // unknown brush is skipped and the icon is still drawn.
    if (flickerFreeBrush) {
        // Drawing off screen first has the same result as filling first.
        if (const auto brush = ResolveBrush(flickerFreeBrush); brush && !brush->hollow)
            canvas.Fill(RECT{x, y, x + width, y + height}, ToPixel(brush->color));
    }
    if (width == own.width && height == own.height)
        DrawImage(canvas, x, y, own, flags);
    else
        DrawImage(canvas, x, y, Scaled(own, width, height), flags);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DestroyIcon(HICON icon)
{
    // Asking for the Icon kind makes a bitmap or brush handle count as invalid, so it is left in
    // the table.
    if (HandleTable::Instance().Remove<Icon>(icon) != HandleTable::Removal::Removed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Makes two new bitmaps on each successful call, which the caller owns and has to release with
// DeleteObject. The mask is white where the icon is transparent and black where it is opaque.
BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    const auto found = HandleTable::Instance().Find<Icon>(icon);
    if (!found || !info) {
        // A bad handle is reported ahead of a null info pointer when both are wrong.
        SetLastError(found ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DibImage& image = found->image;
    auto color = std::make_shared<Surface>(image.width, image.height);
    auto mask = std::make_shared<Surface>(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = std::size_t(y) * image.width + x;
            color->Set(x, y, image.argb[at]);
            mask->Set(x, y, Transparent(image, at) ? 0xFFFFFF : 0);
        }
    }
    info->fIcon = found->isIcon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(found->hotspot.x);
    info->yHotspot = static_cast<DWORD>(found->hotspot.y);
    info->hbmColor = CreateBitmapFromSurface(std::move(color));
    info->hbmMask = CreateBitmapFromSurface(std::move(mask));
    return TRUE;
}
