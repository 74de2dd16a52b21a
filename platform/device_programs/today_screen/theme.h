// The Today screen's theme: the picture behind the screen and the colour of
// the text drawn over it.
#pragma once

#include <windows.h>

namespace ce::today {

class Theme {
public:
    Theme(HINSTANCE instance, HWND screen);
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;
    ~Theme();

    // Reads the text colour again; a device without one gets the theme's own,
    // stored so that it can be changed.
    void ReadColours();
    // The answer to TODAYM_GETCOLOR.
    COLORREF Colour(WPARAM which) const;
    COLORREF TextColour() const { return text_; }
    // Fills `area` of `window` (its own client coordinates) with the picture
    // as it lies under that window on the screen.
    void PaintBackground(HWND window, HDC dc, const RECT& area) const;

private:
    HWND screen_;
    HBITMAP picture_ = nullptr;
    HDC pictureDc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    COLORREF text_;
};

} // namespace ce::today
