/*
 * Makes the date line and the owner line as two windows of one class and handles their painting,
 * taps and selection. CreateTodayLines stores the theme's address in each window's user data,
 * where PaintLine finds it. A line's text is its window text and its selection a flag in its extra
 * bytes; a change to either invalidates the window, and the next WM_PAINT draws from both.
 */
#include "today_lines.h"

#include <todaycmn.h>

#include "base/clock.h"
#include "date_line.h"
#include "owner_page.h"
#include "theme.h"

namespace ce::today {

namespace {

constexpr WCHAR kLineClass[] = u"TodayLine";
constexpr WCHAR kNoOwner[] = u"Tap here to set owner information";
constexpr int kTextIndent = 6;
constexpr int kDateLine = 1;
constexpr int kOwnerLine = 2;
constexpr int kSelectedIndex = 0; // window extra bytes: nonzero while the keys have the line

std::u16string OwnerText()
{
    std::u16string name = StoredOwnerName();
    return name.empty() ? std::u16string(kNoOwner) : u"Owner: " + name;
}

// A tap on the owner line opens the owner page; the line then shows what
// the page stored.
void OwnerLineTapped(HWND line)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(line, GWL_HINSTANCE));
    // The line can be destroyed while the page is open, so its handle is tested before it is used
    // again.
    if (ShowOwnerPage(instance, GetParent(line)) && IsWindow(line))
        SetWindowText(line, OwnerText().c_str());
}

void PaintLine(HWND line)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(line, &paint);
    auto* theme = reinterpret_cast<const Theme*>(GetWindowLongPtr(line, GWL_USERDATA));
    RECT client;
    GetClientRect(line, &client);
    const bool selected = GetWindowLong(line, kSelectedIndex) != 0;
    // The theme is null until CreateTodayLines has stored it; a paint before then draws the text
    // alone.
    if (theme != nullptr && selected) {
        HBRUSH highlight = CreateSolidBrush(theme->Colour(TODAYCOLOR_HIGHLIGHT));
        FillRect(dc, &client, highlight);
        DeleteObject(highlight);
        SetTextColor(dc, theme->Colour(TODAYCOLOR_HIGHLIGHTEDTEXT));
    } else if (theme != nullptr) {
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
        // Nonzero says that the background is dealt with: PaintLine fills the whole line itself,
        // and erasing first would only flicker.
        return 1;
    case WM_SETTEXT: {
        // The default procedure stores the text that PaintLine reads back, so the repaint is asked
        // for after it.
        LRESULT result = DefWindowProc(line, message, wParam, lParam);
        InvalidateRect(line, nullptr, FALSE);
        return result;
    }
    case WM_LBUTTONUP:
        if (GetDlgCtrlID(line) == kOwnerLine)
            OwnerLineTapped(line);
        return 0;
    }
    return DefWindowProc(line, message, wParam, lParam);
}

} // namespace

void ShowLineSelected(HWND line, bool selected)
{
    // The screen calls this for both lines whenever it shows the selection, so only a real change
    // repaints.
    if (IsWindow(line) && (GetWindowLong(line, kSelectedIndex) != 0) != selected) {
        SetWindowLong(line, kSelectedIndex, selected ? 1 : 0);
        InvalidateRect(line, nullptr, FALSE);
    }
}

void CreateTodayLines(HINSTANCE instance, HWND screen, const Theme& theme, HWND lines[2])
{
    WNDCLASS lineClass{};
    lineClass.lpfnWndProc = LineProc;
    // Room for the flag at kSelectedIndex; the system zeroes it, so a line starts unselected.
    lineClass.cbWndExtra = sizeof(LONG);
    lineClass.hInstance = instance;
    lineClass.lpszClassName = kLineClass;
    RegisterClass(&lineClass);

    RECT client;
    GetClientRect(screen, &client);
    const std::u16string texts[2] = {DateText(ce::WallNow()), OwnerText()};
    const int ids[2] = {kDateLine, kOwnerLine};
    for (int index = 0; index < 2; ++index) {
        lines[index] = CreateWindowEx(0, kLineClass, texts[index].c_str(), WS_CHILD | WS_VISIBLE, 0,
                                      index * kLineHeight, client.right - client.left, kLineHeight, screen,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[index])), instance, nullptr);
        // Only the address is kept, so the theme must outlive both windows.
        SetWindowLongPtr(lines[index], GWL_USERDATA, reinterpret_cast<LONG_PTR>(&theme));
    }
}

} // namespace ce::today
