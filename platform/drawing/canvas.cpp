/*
 * Turns logical coordinates into surface pixels by adding the origin, and writes only where the
 * clip allows. Plot tests a single point, while Fill and BlendMask take ready-cut device
 * rectangles from ForEachVisible and so index rows without further checks, which relies on the
 * clip lying inside the surface. The surface is borrowed, as is the clip unless Restricted made
 * it, and both must outlive the canvas.
 */
#include "drawing/canvas.h"

#include <utility>

namespace ce::gdi {

Canvas::Canvas(Surface& surface, POINT origin, const Region& clip) : surface_(surface), origin_(origin), clip_(&clip) {}

// A canvas that owns its clip must point at its own copy, not at the one inside the moved-from
// object. This needs owned_ to be declared before clip_, so that it is initialised first.
Canvas::Canvas(Canvas&& other) noexcept
    : surface_(other.surface_), origin_(other.origin_), owned_(std::move(other.owned_)),
      clip_(owned_ ? &*owned_ : other.clip_)
{}

Canvas Canvas::Restricted(const RECT& logical) const
{
    // Starting from the current clip means that nested restrictions can only narrow it.
    Region narrowed = *clip_;
    narrowed.Intersect(
        RECT{logical.left + origin_.x, logical.top + origin_.y, logical.right + origin_.x, logical.bottom + origin_.y});
    Canvas result(surface_, origin_, *clip_);
    result.owned_ = std::move(narrowed);
    result.clip_ = &*result.owned_;
    return result;
}

bool Canvas::Visible(int x, int y) const
{
    return clip_->Contains(x + origin_.x, y + origin_.y);
}

void Canvas::Plot(int x, int y, Pixel pixel)
{
    if (Visible(x, y))
        surface_.Set(x + origin_.x, y + origin_.y, pixel);
}

void Canvas::Fill(const RECT& logical, Pixel pixel)
{
    ForEachVisible(logical, [&](const RECT& part) {
        for (LONG y = part.top; y < part.bottom; ++y) {
            auto row = surface_.Row(y);
            std::fill(row.begin() + part.left, row.begin() + part.right, pixel & 0xFFFFFFu);
        }
    });
}

void Canvas::BlendMask(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch, Pixel color)
{
    const RECT logical{x, y, x + width, y + height};
    const int deviceX = x + origin_.x;
    const int deviceY = y + origin_.y;
    ForEachVisible(logical, [&](const RECT& part) {
        for (LONG py = part.top; py < part.bottom; ++py) {
            auto row = surface_.Row(py);
            // Clipping may begin part-way down the mask: with deviceY 10 and a first visible row
            // of 12, reading starts two pitches in.
            const std::uint8_t* source = coverage + (py - deviceY) * pitch;
            for (LONG px = part.left; px < part.right; ++px) {
                const unsigned c = source[px - deviceX];
                if (c != 0)
                    row[px] = Blend(row[px], color, c);
            }
        }
    });
}

} // namespace ce::gdi
