// Pixel operations in logical coordinates, clipped to a region and to the
// surface: the one place where drawing calls touch pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "drawing/color.h"
#include "drawing/region.h"
#include "drawing/surface.h"

namespace ce::gdi {

class Canvas {
public:
    // The clip is in surface pixels and already inside the surface.
    Canvas(Surface& surface, POINT origin, const Region& clip);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Canvas(Canvas&& other) noexcept;

    // The same canvas, further clipped to a logical rectangle.
    Canvas Restricted(const RECT& logical) const;

    Surface& Target() const { return surface_; }
    POINT Origin() const { return origin_; }
    const Region& Clip() const { return *clip_; }

    bool Visible(int x, int y) const;
    void Plot(int x, int y, Pixel pixel);
    void Fill(const RECT& logical, Pixel pixel);
    // Mixes colour into the pixels under a coverage mask whose top-left is at
    // the logical point (x, y).
    void BlendMask(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch, Pixel color);

    // Calls visit(deviceRect) for each visible part of a logical rectangle.
    template <typename Visit>
    void ForEachVisible(const RECT& logical, Visit visit) const
    {
        const RECT device{logical.left + origin_.x, logical.top + origin_.y, logical.right + origin_.x,
                          logical.bottom + origin_.y};
        for (const RECT& clip : clip_->Rects()) {
            const RECT part{std::max(device.left, clip.left), std::max(device.top, clip.top),
                            std::min(device.right, clip.right), std::min(device.bottom, clip.bottom)};
            if (part.left < part.right && part.top < part.bottom)
                visit(part);
        }
    }

private:
    Surface& surface_;
    POINT origin_;
    std::optional<Region> owned_;
    const Region* clip_;
};

} // namespace ce::gdi
