#include "drawing/sys_colors.h"

#include <array>

#include "drawing/handle_table.h"
#include "wingdi.h"

namespace ce::gdi {
namespace {

// The classic Pocket PC scheme: white windows and statics, grey buttons,
// dark blue selection.
constexpr std::array<COLORREF, kSysColorCount> kColors = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(0, 128, 128),   // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(255, 255, 255), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),       // COLOR_3DDKSHADOW
    RGB(224, 224, 224), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(255, 255, 255), // COLOR_STATIC
    RGB(0, 0, 0),       // COLOR_STATICTEXT
};

} // namespace

std::optional<COLORREF> SysColor(int index)
{
    if (index < 0 || index >= kSysColorCount)
        return std::nullopt;
    return kColors[static_cast<std::size_t>(index)];
}

} // namespace ce::gdi

DWORD GetSysColor(int index)
{
    return ce::gdi::SysColor(index).value_or(0);
}

HBRUSH GetSysColorBrush(int index)
{
    if (!ce::gdi::SysColor(index))
        return nullptr;
    return static_cast<HBRUSH>(ce::gdi::HandleTable::Instance().Stock(ce::gdi::HandleTable::kSysColorBase + index));
}
