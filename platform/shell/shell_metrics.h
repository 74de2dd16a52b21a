// Metrics of the shell's bars, beyond the shared style's and the screen's.
#pragma once

#include "windows/screen.h"

namespace ce::shell::metrics {

inline constexpr int kCaptionIndent = 6;   // caption text from the bar's left edge
inline constexpr int kDoneWidth = 26;      // the Done ("ok") button at the bar's right
inline constexpr int kDoneInset = 3;       // Done button from the bar's edges
inline constexpr int kButtonPadding = 8;   // menu bar button text from its sides
inline constexpr int kMinButtonWidth = 24; // a menu bar button without a label

// The Done button in navigation bar (and screen) coordinates.
inline constexpr RECT DoneButtonRect()
{
    return RECT{windows::kScreenWidth - kDoneWidth - kDoneInset, kDoneInset, windows::kScreenWidth - kDoneInset,
                windows::kNavigationBarHeight - kDoneInset};
}

} // namespace ce::shell::metrics
