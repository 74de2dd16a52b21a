/*
 * Keeps the theme picture selected in a memory device context, so that each background paint is
 * one copy from it. The constructor loads the picture and reads the text colour from the registry,
 * and the destructor undoes the selection before it frees anything. Only the text colour can
 * change afterwards, through ReadColours; the two highlight colours are fixed.
 */
#include "theme.h"

#include <todaycmn.h>

#include "resource.h"

namespace ce::today {

namespace {

constexpr WCHAR kThemeKey[] = u"Software\\Microsoft\\Today";
constexpr WCHAR kTextColourValue[] = u"TextColor";
constexpr COLORREF kThemeText = RGB(255, 255, 255);
constexpr COLORREF kThemeHighlight = RGB(246, 178, 96);
constexpr COLORREF kThemeHighlightedText = RGB(18, 38, 92);

} // namespace

Theme::Theme(HINSTANCE instance, HWND screen) : screen_(screen), text_(kThemeText)
{
    picture_ = LoadBitmap(instance, MAKEINTRESOURCE(IDB_TODAY_THEME));
    HDC screenDc = GetDC(screen);
    pictureDc_ = CreateCompatibleDC(screenDc);
    ReleaseDC(screen, screenDc);
    if (pictureDc_ != nullptr && picture_ != nullptr)
        previous_ = SelectObject(pictureDc_, picture_);
    ReadColours();
}

Theme::~Theme()
{
    if (pictureDc_ != nullptr) {
        // GDI does not delete a bitmap that is still selected into a context, so the former one
        // goes back first.
        if (previous_ != nullptr)
            SelectObject(pictureDc_, previous_);
        DeleteDC(pictureDc_);
    }
    if (picture_ != nullptr)
        DeleteObject(picture_);
}

void Theme::ReadColours()
{
    HKEY key;
    // Opens the key, or creates it when absent. On failure text_ keeps the value it had, which is
    // why the constructor sets it before calling here.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kThemeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    DWORD colour = 0;
    DWORD size = sizeof colour;
    if (RegQueryValueEx(key, kTextColourValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&colour), &size) ==
            ERROR_SUCCESS &&
        size == sizeof colour) {
        // Only the low three bytes are colour: a stored 0x01FFFFFF becomes 0x00FFFFFF.
        text_ = colour & 0xFFFFFF;
    } else {
        text_ = kThemeText;
        RegSetValueEx(key, kTextColourValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&text_), sizeof text_);
    }
    RegCloseKey(key);
}

COLORREF Theme::Colour(WPARAM which) const
{
    switch (which) {
    case TODAYCOLOR_HIGHLIGHT:
        return kThemeHighlight;
    case TODAYCOLOR_HIGHLIGHTEDTEXT:
        return kThemeHighlightedText;
    default:
        return text_;
    }
}

void Theme::PaintBackground(HWND window, HDC dc, const RECT& area) const
{
    // The window's top left corner in screen coordinates. For a child at y 22, its row 0 is filled
    // from row 22 of the picture.
    POINT origin{0, 0};
    if (window != screen_)
        MapWindowPoints(window, screen_, &origin, 1);
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, pictureDc_, area.left + origin.x,
           area.top + origin.y, SRCCOPY);
}

} // namespace ce::today
