// Metrics and colours of the list view and the tab control that the shared
// style module does not carry.
#pragma once

#include "wingdi.h"

namespace ce::controls::common_style {

inline constexpr int kCellMargin = 2;       // text inset from a cell's left and right edges
inline constexpr int kRowPadding = 2;       // added to the font's line height
inline constexpr int kHeaderPadding = 4;    // added to the font's line height
inline constexpr int kScrollBarWidth = 11;  // Pocket PC scroll bars are narrow
inline constexpr int kScrollArrowHeight = 11; // along the bar
inline constexpr int kScrollLinePixels = 8;   // a sideways arrow tap
inline constexpr int kMinThumbHeight = 8;
inline constexpr int kTabTextMargin = 2;    // beside a tab's text; its spaces do the rest
inline constexpr int kTabPadding = 4;       // added to the font's line height

// Header cells and the tabs not on show are grey; the page and the tab on
// show are the window colour.
inline int HeaderFace() { return COLOR_BTNFACE; }
inline int HeaderLine() { return COLOR_BTNSHADOW; }
inline int ScrollTrack() { return COLOR_3DLIGHT; }
inline int ScrollThumb() { return COLOR_BTNFACE; }
inline int TabFace(bool selected) { return selected ? COLOR_WINDOW : COLOR_BTNFACE; }
inline int Line() { return COLOR_WINDOWFRAME; }

} // namespace ce::controls::common_style
