/*
 * Applies a fixed set of raster codes to single pixels. Of is the gate: the constructor is
 * private, so a caller gets a RasterOp just for an accepted code. A new code has to be added to Of
 * and Apply, and to the Uses queries if it reads a source or pattern.
 */
#include "drawing/raster_op.h"

#include "wingdi.h"

namespace ce::gdi {

std::optional<RasterOp> RasterOp::Of(DWORD rop)
{
    switch (rop) {
    case SRCCOPY:
    case SRCPAINT:
    case SRCAND:
    case SRCINVERT:
    case NOTSRCCOPY:
    case DSTINVERT:
    case PATCOPY:
    case PATINVERT:
    case BLACKNESS:
    case WHITENESS:
        return RasterOp(rop);
    default:
        return std::nullopt;
    }
}

bool RasterOp::UsesSource() const
{
    return rop_ == SRCCOPY || rop_ == SRCPAINT || rop_ == SRCAND || rop_ == SRCINVERT || rop_ == NOTSRCCOPY;
}

bool RasterOp::UsesPattern() const
{
    return rop_ == PATCOPY || rop_ == PATINVERT;
}

Pixel RasterOp::Apply(Pixel destination, Pixel source, Pixel pattern) const
{
    // Limits a complement to the colour bits: inverting 0x0000FF gives 0xFFFF00 with the top byte
    // clear.
    constexpr Pixel kAll = 0xFFFFFF;
    switch (rop_) {
    case SRCCOPY:
        return source;
    case SRCPAINT:
        return destination | source;
    case SRCAND:
        return destination & source;
    case SRCINVERT:
        return destination ^ source;
    case NOTSRCCOPY:
        return ~source & kAll;
    case DSTINVERT:
        return ~destination & kAll;
    case PATCOPY:
        return pattern;
    case PATINVERT:
        return destination ^ pattern;
    case BLACKNESS:
        return 0;
    case WHITENESS:
        return kAll;
    default:
        return destination;
    }
}

} // namespace ce::gdi
