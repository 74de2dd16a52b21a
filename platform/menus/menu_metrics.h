// Metrics of the pop-up menu, beyond the shared style's.
#pragma once

namespace ce::menus::metrics {

inline constexpr int kFrame = 1;          // black line around the pop-up
inline constexpr int kItemPadding = 3;    // above and below an item's text
inline constexpr int kTextLeft = 16;      // room for the check mark
inline constexpr int kTextRight = 14;     // room for a pop-up item's arrow
inline constexpr int kSeparatorHeight = 7;
inline constexpr int kSeparatorInset = 2; // separator line from the sides
inline constexpr int kMinWidth = 48;

} // namespace ce::menus::metrics
