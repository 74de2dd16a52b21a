// The frame that shows which item the keys chose. An item draws the whole of
// its window itself, so the screen cannot put the highlight behind it: it
// lays a thin frame in the highlight colour over the item's edges instead.
#pragma once

#include <windows.h>

namespace ce::today {

class Theme;

class SelectionFrame {
public:
    // The frame's four edges are children of `screen`, made before the items
    // so that they lie above them.
    SelectionFrame(HINSTANCE instance, HWND screen, const Theme& theme);
    SelectionFrame(const SelectionFrame&) = delete;
    SelectionFrame& operator=(const SelectionFrame&) = delete;

    // Lays the frame round `item`, or hides it for none.
    void Surround(HWND item);

private:
    HWND screen_;
    HWND edges_[4] = {};
};

} // namespace ce::today
