// The Today screen's own two lines above the custom items: the date and the
// owner. Each is a child window that draws its text over the theme picture.
#pragma once

#include <string>

#include <windows.h>

namespace ce::today {

class Theme;

inline constexpr int kLineHeight = 22;

// Makes the two lines at the top of the screen; the first is the date line.
void CreateTodayLines(HINSTANCE instance, HWND screen, const Theme& theme, HWND lines[2]);
// The keys chose the line, or left it: a selected line is drawn on the
// theme's highlight colour in its highlighted text colour.
void ShowLineSelected(HWND line, bool selected);

} // namespace ce::today
