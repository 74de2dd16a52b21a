// Values that a floor above keeps on any window under a key of its own (the
// address of something it owns), apart from the window's class and from the
// application's GWL_USERDATA. They go with the window.
#pragma once

#include <optional>

#include "windef.h"

namespace ce::windows {

bool SetWindowProperty(HWND window, const void* key, LONG_PTR value);
std::optional<LONG_PTR> WindowProperty(HWND window, const void* key);

} // namespace ce::windows
