// The Today screen's settings page: one row per custom item with its on/off
// box and, for an item with options, a button that opens its options dialog.
#pragma once

#include <windows.h>

namespace ce::today {

class ItemHost;

// Shows the page until its Done button; true when an item was switched on
// or off, so that the screen reloads its items.
bool ShowSettingsPage(HINSTANCE instance, HWND screen, ItemHost& host);

} // namespace ce::today
