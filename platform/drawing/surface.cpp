/*
 * Stores the pixels row by row in one vector, pixel (x, y) at y * width_ + x. The constructor, Set
 * and Fill clear the top byte; writers through Row have to keep it clear themselves.
 */
#include "drawing/surface.h"

#include <algorithm>

namespace ce::gdi {

Surface::Surface(int width, int height, Pixel fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill & 0xFFFFFFu)
{}

Pixel Surface::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Surface::Set(int x, int y, Pixel pixel)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = pixel & 0xFFFFFFu;
}

std::span<Pixel> Surface::Row(int y)
{
    // Nothing checks y here: it must lie from 0 to height_ - 1.
    return std::span<Pixel>(pixels_).subspan(static_cast<std::size_t>(y) * width_, width_);
}

std::span<const Pixel> Surface::Row(int y) const
{
    return std::span<const Pixel>(pixels_).subspan(static_cast<std::size_t>(y) * width_, width_);
}

void Surface::Fill(Pixel pixel)
{
    std::fill(pixels_.begin(), pixels_.end(), pixel & 0xFFFFFFu);
    // The fill covers whatever text was recorded, so the record goes too.
    text_.Clear();
}

} // namespace ce::gdi
