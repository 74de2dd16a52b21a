// The Today screen's calls into its items, kept in the mark its supervisor
// reads: the screen's own calls (loading a library, export 240, unloading)
// in scopes, and every call the window manager makes into an item library's
// procedures (timer ticks, paints, taps, the cache messages, the options
// dialog) through a call-in observer. A wait for messages inside an item's
// code (a dialog of its own) is no time in its code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

#include "item_mark.h"

namespace ce::today {

// Installs the observer for the calling thread, the screen's; the mark goes
// to the page, when a supervisor handed one down. Kept to the process's end.
void WatchItemCalls(std::optional<MarkPage> page);
// The screen's message loop has ended: what fails now fails while it closes.
void MarkClosing();

// The item libraries and item windows whose procedures count as an item's.
void WatchLibrary(HMODULE module, std::u16string_view path);
void ForgetLibrary(HMODULE module);
void WatchItemWindow(HWND window, HMODULE module, std::u16string_view item);
void ForgetItemWindow(HWND window);

// One call of the screen's into an item's library. A scope that does not
// run names the item for the calls made inside it (the options dialog's
// procedure) and is itself no time in the item's code. An empty item name
// stands for every item of the library.
class ItemCallScope {
public:
    ItemCallScope(ItemCall call, std::u16string_view item, std::u16string_view library, HMODULE module,
                  bool running = true);
    ItemCallScope(const ItemCallScope&) = delete;
    ItemCallScope& operator=(const ItemCallScope&) = delete;
    ~ItemCallScope();

private:
    bool entered_;
};

} // namespace ce::today
