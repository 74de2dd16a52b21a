// The raster operations BitBlt and PatBlt understand, as pixel functions of
// destination, source and pattern.
#pragma once

#include <optional>

#include "drawing/color.h"
#include "windef.h"

namespace ce::gdi {

class RasterOp {
public:
    // Nothing for an operation this platform does not draw.
    static std::optional<RasterOp> Of(DWORD rop);

    bool UsesSource() const;
    bool UsesPattern() const;
    Pixel Apply(Pixel destination, Pixel source, Pixel pattern) const;

private:
    explicit RasterOp(DWORD rop) : rop_(rop) {}
    DWORD rop_;
};

} // namespace ce::gdi
