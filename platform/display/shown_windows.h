// The top-level windows a display shows and where they stand, for telling
// whether the screen must be composed again.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <windows.h>

#include "drawing/surface.h"

namespace ce::display {

struct Placed {
    HWND window;
    RECT rect;
    bool operator==(const Placed& other) const;
};

// The visible, not minimised top-level windows, topmost first.
std::vector<Placed> ShownWindows();

// Each visible, not minimised top-level window that has pixels, with its
// place on the screen, bottom-most first: the order in which windows above
// cover those below.
void ForEachShownFromTheBottom(
    const std::function<void(POINT origin, const std::shared_ptr<gdi::Surface>& pixels)>& visit);

} // namespace ce::display
