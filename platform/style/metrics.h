// The Pocket PC look in numbers: the screen, window frames, and the metrics
// of every control, menu and bar. Colours are in style/colors.h, the drawing
// of the shared pieces in style/painter.h.
#pragma once

#include "windef.h"

namespace ce::style {

// The handheld's screen: a navigation bar along the top, the application
// area, and a menu bar along the bottom when a program makes one.
inline constexpr int kScreenWidth = 240;
inline constexpr int kScreenHeight = 320;
inline constexpr int kNavigationBarHeight = 26;
inline constexpr int kMenuBarHeight = 26;
inline constexpr int kScreenDpi = 96;

// The application area between the navigation bar and the screen's bottom.
inline constexpr RECT WorkArea()
{
    return RECT{0, kNavigationBarHeight, kScreenWidth, kScreenHeight};
}

// Frames drawn outside a window's client area: WS_BORDER is one line;
// WS_EX_CLIENTEDGE is that line with a shadow line inside it, and so is a
// dialog's frame (WS_DLGFRAME, or a caption), which sets a box apart from
// what lies under it.
inline constexpr int kBorderFrame = 1;
inline constexpr int kClientEdgeFrame = 2;
inline constexpr int kDialogFrame = 2;

// The pen: a second tap this soon and this near the first is a double tap.
inline constexpr unsigned kDoubleTapMilliseconds = 500;
inline constexpr int kDoubleTapSlop = 4; // pixels either way

// The wheel: list rows a notch scrolls.
inline constexpr int kWheelRows = 3;

// Buttons, statics and edits.
inline constexpr int kMarkSide = 13;         // check box square and radio circle
inline constexpr int kMarkTextGap = 4;       // between the mark and its text
inline constexpr int kGroupTitleIndent = 6;  // group box title from the left edge
inline constexpr int kGroupTitlePadding = 2; // blank around the title in the frame
inline constexpr int kPushBorder = 1;
inline constexpr int kDefaultPushBorder = 2;
inline constexpr int kEditMargin = 2; // text inset from an edit's sides

// The list view and the tab control.
inline constexpr int kCellMargin = 2;         // text inset from a cell's left and right edges
inline constexpr int kRowPadding = 2;         // added to the font's line height
inline constexpr int kHeaderPadding = 4;      // added to the font's line height
inline constexpr int kScrollBarWidth = 11;    // Pocket PC scroll bars are narrow
inline constexpr int kScrollArrowHeight = 11; // along the bar
inline constexpr int kScrollLinePixels = 8;   // a sideways arrow tap
// A notch of the sideways wheel (or of Shift with the wheel): three arrow taps.
inline constexpr int kWheelSidewaysPixels = 3 * kScrollLinePixels;
inline constexpr int kMinThumbHeight = 8;
inline constexpr int kTabTextMargin = 2; // beside a tab's text; its spaces do the rest
inline constexpr int kTabPadding = 4;    // added to the font's line height

// The pop-up menu.
inline constexpr int kMenuFrame = 1;       // black line around the pop-up
inline constexpr int kMenuItemPadding = 3; // above and below an item's text
inline constexpr int kMenuTextLeft = 16;   // room for the check mark
inline constexpr int kMenuTextRight = 14;  // room for a pop-up item's arrow
inline constexpr int kMenuSeparatorHeight = 7;
inline constexpr int kMenuSeparatorInset = 2; // separator line from the sides
inline constexpr int kMenuMinWidth = 48;

// The shell's bars.
inline constexpr int kCaptionIndent = 6;      // caption text from the navigation bar's left edge
inline constexpr int kDoneWidth = 26;         // the Done ("ok") button at the bar's right
inline constexpr int kDoneInset = 3;          // Done button from the bar's edges
inline constexpr int kBarButtonPadding = 8;   // menu bar button text from its sides
inline constexpr int kMinBarButtonWidth = 24; // a menu bar button without a label

// The Done button in navigation bar (and screen) coordinates.
inline constexpr RECT DoneButtonRect()
{
    return RECT{kScreenWidth - kDoneWidth - kDoneInset, kDoneInset, kScreenWidth - kDoneInset,
                kNavigationBarHeight - kDoneInset};
}

} // namespace ce::style
