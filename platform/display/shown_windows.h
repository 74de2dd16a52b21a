// The top-level windows a display shows and where they stand, for telling
// whether the screen must be composed again.
#pragma once

#include <vector>

#include <windows.h>

namespace ce::display {

struct Placed {
    HWND window;
    RECT rect;
    bool operator==(const Placed& other) const;
};

// The visible, not minimised top-level windows, topmost first.
std::vector<Placed> ShownWindows();

} // namespace ce::display
