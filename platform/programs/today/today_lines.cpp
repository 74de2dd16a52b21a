/*
 * Makes the two text lines at the top of the Today screen, the date and the owner, and supplies
 * the delay until the date next changes. Each line is a child window that keeps its string as
 * window text and a pointer to the theme in its user data. Changing the text is enough to update a
 * line, since its window procedure then asks for a repaint.
 */
#include "today_lines.h"

#include <ctime>

#include "theme.h"

namespace ce::today {

namespace {

constexpr WCHAR kLineClass[] = u"TodayLine";
constexpr WCHAR kOwnerKey[] = u"ControlPanel\\Owner";
constexpr WCHAR kNoOwner[] = u"Tap here to set owner information";
constexpr int kTextIndent = 6;

void PaintLine(HWND line)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(line, &paint);
    // The pointer is null until CreateTodayLines stores it after creating the window, so a paint
    // before that goes without a background.
    auto* theme = reinterpret_cast<const Theme*>(GetWindowLongPtr(line, GWL_USERDATA));
    RECT client;
    GetClientRect(line, &client);
    if (theme != nullptr) {
        theme->PaintBackground(line, dc, client);
        SetTextColor(dc, theme->TextColour());
    }
    SetBkMode(dc, TRANSPARENT);
    WCHAR text[128];
    GetWindowText(line, text, 128);
    client.left += kTextIndent;
    DrawText(dc, text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    EndPaint(line, &paint);
}

LRESULT CALLBACK LineProc(HWND line, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintLine(line);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased; PaintLine draws it together with the text, which avoids
        // flicker.
        return 1;
    case WM_SETTEXT: {
        // The default procedure stores the new text first, so the repaint reads the new string.
        LRESULT result = DefWindowProc(line, message, wParam, lParam);
        InvalidateRect(line, nullptr, FALSE);
        return result;
    }
    }
    return DefWindowProc(line, message, wParam, lParam);
}

std::u16string OwnerText()
{
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kOwnerKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return kNoOwner;
    WCHAR name[64] = {};
    // One character is held back: of 128 bytes the query may fill 126, so the zeroed array stays
    // terminated even if the stored value isn't. A longer value fails the query and gives the
    // kNoOwner text.
    DWORD size = sizeof name - sizeof(WCHAR);
    LONG status = RegQueryValueEx(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || name[0] == 0)
        return kNoOwner;
    return std::u16string(u"Owner: ") + name;
}

} // namespace

std::u16string DateText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%A, %B %d, %Y", &local);
    std::u16string wide(text, text + length);
    // No leading zero in the day.
    if (auto at = wide.find(u", 0"); at != std::u16string::npos)
        wide.erase(at + 2, 1);
    return wide;
}

UINT UntilTomorrow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // At 23:59:50 ten seconds are left, giving 10500 ms. The extra half second lets a timer fire
    // just after midnight, not just before it.
    int secondsLeft = 24 * 3600 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return static_cast<UINT>(secondsLeft) * 1000 + 500;
}

void CreateTodayLines(HINSTANCE instance, HWND screen, const Theme& theme, HWND lines[2])
{
    WNDCLASS lineClass{};
    lineClass.lpfnWndProc = LineProc;
    lineClass.hInstance = instance;
    lineClass.lpszClassName = kLineClass;
    RegisterClass(&lineClass);

    RECT client;
    GetClientRect(screen, &client);
    const std::u16string texts[2] = {DateText(), OwnerText()};
    for (int index = 0; index < 2; ++index) {
        lines[index] =
            CreateWindowEx(0, kLineClass, texts[index].c_str(), WS_CHILD | WS_VISIBLE, 0, index * kLineHeight,
                           client.right - client.left, kLineHeight, screen, nullptr, instance, nullptr);
        // Only the address is kept, so theme must outlive both windows.
        SetWindowLongPtr(lines[index], GWL_USERDATA, reinterpret_cast<LONG_PTR>(&theme));
    }
}

} // namespace ce::today
