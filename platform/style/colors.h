// The Pocket PC look in colours: white faces, black text and 1 px black
// lines, a dark-blue highlight, grey headers and tabs not on show. Each role
// names a system colour, so a changed system colour changes the look.
//
// Only system colour indices and GetSysColor here: the window manager
// draws frames with these roles and stands below everything else of style/.
#pragma once

#include "wingdi.h"

namespace ce::style {

// Windows, dialogs, lists and edits: the face and the text on it.
constexpr int WindowFace()
{
    return COLOR_WINDOW;
}
constexpr int WindowText()
{
    return COLOR_WINDOWTEXT;
}
// The 1 px line around controls, menus and marks, and under bars.
constexpr int Line()
{
    return COLOR_WINDOWFRAME;
}
// The grey line inside a client edge's black one.
constexpr int EdgeShadow()
{
    return COLOR_BTNSHADOW;
}

// The text of buttons, tabs, headers and the menu bar's buttons.
constexpr int ButtonText()
{
    return COLOR_BTNTEXT;
}
// A pressed check box or radio button's face.
constexpr int PressedMarkFace()
{
    return COLOR_3DLIGHT;
}

// The selection where the focus is, and its text.
constexpr int Highlight()
{
    return COLOR_HIGHLIGHT;
}
constexpr int HighlightText()
{
    return COLOR_HIGHLIGHTTEXT;
}
// A list's selection while the list has no focus.
constexpr int InactiveSelection()
{
    return COLOR_BTNFACE;
}
constexpr int DisabledText()
{
    return COLOR_GRAYTEXT;
}

constexpr int HeaderFace()
{
    return COLOR_BTNFACE;
}
constexpr int HeaderLine()
{
    return COLOR_BTNSHADOW;
}
constexpr int ScrollTrack()
{
    return COLOR_3DLIGHT;
}
constexpr int ScrollThumb()
{
    return COLOR_BTNFACE;
}
constexpr int ScrollArrow()
{
    return COLOR_WINDOWTEXT;
}
// The page and the tab on show are the window colour.
constexpr int TabFace(bool selected)
{
    return selected ? COLOR_WINDOW : COLOR_BTNFACE;
}

// The pop-up menu.
constexpr int MenuFace()
{
    return COLOR_MENU;
}
constexpr int MenuText()
{
    return COLOR_MENUTEXT;
}

// The navigation bar: the caption in the caption colours; the Done button
// pressed swaps them.
constexpr int CaptionFace()
{
    return COLOR_ACTIVECAPTION;
}
constexpr int CaptionText()
{
    return COLOR_CAPTIONTEXT;
}

// The menu bar along the bottom.
constexpr int MenuBarFace()
{
    return COLOR_BTNFACE;
}

inline COLORREF HighlightTextColor()
{
    return GetSysColor(HighlightText());
}
inline COLORREF DisabledTextColor()
{
    return GetSysColor(DisabledText());
}

} // namespace ce::style
