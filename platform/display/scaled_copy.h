// The handheld's screen into a desktop framebuffer, each pixel a
// scale-by-scale block.
#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/surface.h"
#include "windef.h"

namespace ce::display {

// Copies one band of the screen into the framebuffer at the scale; the part
// of the framebuffer written, if any. `row` is room the copy reuses.
std::optional<SDL_Rect> CopyScaled(const gdi::Surface& screen, const RECT& band, int scale, SDL_Surface* to,
                                   std::vector<std::uint32_t>& row);

} // namespace ce::display
