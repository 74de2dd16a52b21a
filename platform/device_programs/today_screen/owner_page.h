// The owner page, which a tap on the Today screen's owner line opens: one
// field for the owner's name, stored in HKEY_CURRENT_USER\ControlPanel\Owner
// "Name" by Done and left as it was by Escape.
#pragma once

#include <string>

#include <windows.h>

namespace ce::today {

// Shows the page until Done or Escape; true when Done stored a name.
bool ShowOwnerPage(HINSTANCE instance, HWND screen);

// The stored owner name; empty when none is stored.
std::u16string StoredOwnerName();

} // namespace ce::today
