// The handheld's screen into a desktop framebuffer, each pixel a
// scale-by-scale block, where the placement puts the screen.
#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "display/screen_placement.h"
#include "drawing/surface.h"
#include "windef.h"

namespace ce::display {

// Copies one band of the screen into the framebuffer at the placement; the
// part of the framebuffer written, if any. `row` is room the copy reuses.
std::optional<SDL_Rect> CopyScaled(const gdi::Surface& screen, const RECT& band, const ScreenPlacement& placement,
                                   SDL_Surface* to, std::vector<std::uint32_t>& row);
// Fills the framebuffer around the placed screen with `color` (0xRRGGBB).
void FillMargin(const ScreenPlacement& placement, std::uint32_t color, SDL_Surface* to);

} // namespace ce::display
