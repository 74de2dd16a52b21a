// The Pocket PC look in colours: white faces, black text and 1 px black
// lines, a dark-blue highlight, grey headers and tabs not on show. Each role
// names a system colour, so a changed system colour changes the look.
#pragma once

#include "wingdi.h"

namespace ce::style {

inline int HeaderFace()
{
    return COLOR_BTNFACE;
}
inline int HeaderLine()
{
    return COLOR_BTNSHADOW;
}
inline int ScrollTrack()
{
    return COLOR_3DLIGHT;
}
inline int ScrollThumb()
{
    return COLOR_BTNFACE;
}
// The page and the tab on show are the window colour.
inline int TabFace(bool selected)
{
    return selected ? COLOR_WINDOW : COLOR_BTNFACE;
}
inline int Line()
{
    return COLOR_WINDOWFRAME;
}

inline COLORREF HighlightTextColor()
{
    return GetSysColor(COLOR_HIGHLIGHTTEXT);
}
inline COLORREF DisabledTextColor()
{
    return GetSysColor(COLOR_GRAYTEXT);
}

} // namespace ce::style
