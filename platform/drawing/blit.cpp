// BitBlt and PatBlt: block transfers clipped to the source surface and to the
// destination's clip.
#include <vector>

#include "drawing/gdi_access.h"
#include "drawing/raster_op.h"

using namespace ce::gdi;

namespace {

// Applies the operation over a logical rectangle of the destination, reading
// the source (if any) through sourceAt(deviceX, deviceY).
template <typename SourceAt>
void Transfer(DeviceContext& dc, const RECT& logical, const RasterOp& op, Pixel pattern, SourceAt sourceAt)
{
    // The canvas adds the origin and cuts the rectangle to the clip, so x and y below, and what
    // sourceAt receives, are surface pixels and not logical ones.
    const Canvas canvas = dc.MakeCanvas();
    Surface& target = canvas.Target();
    canvas.ForEachVisible(logical, [&](const RECT& part) {
        for (LONG y = part.top; y < part.bottom; ++y) {
            auto row = target.Row(y);
            for (LONG x = part.left; x < part.right; ++x)
                row[x] = op.Apply(row[x], sourceAt(x, y), pattern);
        }
    });
}

// An empty result means that the operation needs a brush and the selected one is hollow; both
// callers then draw nothing and still report success. An operation without a pattern gets a
// placeholder 0, so a hollow brush does not stop a plain copy.
std::optional<Pixel> PatternOf(const DeviceContext& dc, const RasterOp& op)
{
    if (!op.UsesPattern())
        return Pixel{0};
    const Brush& brush = SelectedIn<Brush>(dc, Slot::Brush);
    if (brush.hollow)
        return std::nullopt;
    return ToPixel(brush.color);
}

} // namespace

// The source DC is looked up only once the operation proves to need one, so an operation without a
// source accepts whatever handle is passed, null included. An empty or negative size draws nothing
// and succeeds, while PatBlt accepts negative extents.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    const auto target = FindDC(destination);
    const auto op = RasterOp::Of(rop);
    if (!target || !op) {
        SetLastError(target ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (width <= 0 || height <= 0)
        return TRUE;
    const auto pattern = PatternOf(*target, *op);
    if (!pattern)
        return TRUE;
    if (!op->UsesSource()) {
        Transfer(*target, RECT{x, y, x + width, y + height}, *op, *pattern, [](LONG, LONG) { return Pixel{0}; });
        return TRUE;
    }
    const auto from = FindDC(source);
    if (!from) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The part of the source block that lies on the source surface.
    const Surface& sourceSurface = *from->Target();
    const POINT sourceOrigin = from->Origin();
    // With sourceX -3, origin 0, width 10 and a source 5 pixels wide, left is 0 and right is
    // min(7, 5) = 5, so 5 columns are copied and destLeft becomes x + 3.
    const LONG left = std::max<LONG>(sourceX + sourceOrigin.x, 0);
    const LONG top = std::max<LONG>(sourceY + sourceOrigin.y, 0);
    const LONG right = std::min<LONG>(sourceX + sourceOrigin.x + width, sourceSurface.Width());
    const LONG bottom = std::min<LONG>(sourceY + sourceOrigin.y + height, sourceSurface.Height());
    // A block wholly off the source is a success that draws nothing; returning here also keeps the
    // size of the copy positive.
    if (left >= right || top >= bottom)
        return TRUE;
    // Copied first, so that a blit within one surface reads unchanged pixels.
    const LONG copyWidth = right - left;
    std::vector<Pixel> block(static_cast<std::size_t>(copyWidth) * (bottom - top));
    for (LONG row = top; row < bottom; ++row) {
        const auto pixels = sourceSurface.Row(row);
        std::copy(pixels.begin() + left, pixels.begin() + right,
                  block.begin() + static_cast<std::size_t>(row - top) * copyWidth);
    }
    // Whatever was cut off at the left or top moves the destination by the same amount, so the
    // remaining pixels land where they would have without the cut.
    const LONG destLeft = x + (left - (sourceX + sourceOrigin.x));
    const LONG destTop = y + (top - (sourceY + sourceOrigin.y));
    const POINT destOrigin = target->Origin();
    // Transfer takes a logical rectangle but calls back with device coordinates, so the copy is
    // indexed from its device corner.
    const LONG deviceLeft = destLeft + destOrigin.x;
    const LONG deviceTop = destTop + destOrigin.y;
    Transfer(*target, RECT{destLeft, destTop, destLeft + copyWidth, destTop + (bottom - top)}, *op, *pattern,
             [&](LONG dx, LONG dy) {
                 // Clipping can only shrink the rectangle passed to Transfer, so this index stays
                 // inside the block.
                 return block[static_cast<std::size_t>(dy - deviceTop) * copyWidth + (dx - deviceLeft)];
             });
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    const auto target = FindDC(dc);
    const auto op = RasterOp::Of(rop);
    // There is no source DC here, so an operation that reads one is refused as a bad parameter.
    if (!target || !op || op->UsesSource()) {
        SetLastError(target ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Negative extents reach left or up from the point.
    RECT logical{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    const auto pattern = PatternOf(*target, *op);
    if (pattern)
        Transfer(*target, logical, *op, *pattern, [](LONG, LONG) { return Pixel{0}; });
    return TRUE;
}
