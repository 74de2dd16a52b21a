// The Today screen's settings page: every custom item in a list with its
// on/off box, and an Options... button that opens the chosen item's options
// dialog when it has one.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace ce::today {

class ItemHost;

// Shows the page until Done (which stores the switches) or Escape (which
// does not); true when an item was switched on or off, so that the screen
// reloads its items.
bool ShowSettingsPage(HINSTANCE instance, HWND screen, ItemHost& host);

// An item's registration name as the page shows it: without the quotes a
// key name may carry.
std::u16string DisplayName(std::u16string_view name);

} // namespace ce::today
