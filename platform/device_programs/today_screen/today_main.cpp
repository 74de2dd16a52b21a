// The Today screen: the handheld's home screen. It shows the date and the
// owner over the theme picture, then every enabled custom item registered
// under Software\Microsoft\Today\Items, and reloads them on the Today reload
// broadcast. As started, today.exe supervises the screen, which runs as its
// child (supervisor.h).
#include <memory>
#include <optional>

#include <aygshell.h>
#include <todaycmn.h>
#include <windows.h>

#include "date_line.h"
#include "heap_policy.h"
#include "item_calls.h"
#include "processes/child_lifetime.h"
#include "item_host.h"
#include "resource.h"
#include "selection_frame.h"
#include "settings_page.h"
#include "supervisor.h"
#include "theme.h"
#include "today_lines.h"
#include "today_selection.h"

namespace {

using namespace ce::today;

constexpr WCHAR kScreenClass[] = u"DesktopExplorerWindow";
constexpr WCHAR kScreenTitle[] = u"Today";
constexpr UINT_PTR kDateTimer = 1;
// How often the items are asked whether their data changed. The question
// rides on messages the screen gets anyway, so an idle screen sleeps.
constexpr DWORD kQueryPeriodMs = 2000;

// The screen's parts, made once the window exists and dropped with it.
struct TodayScreen {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<ItemHost> items;
    std::unique_ptr<SelectionFrame> frame; // round the item the keys chose
    HWND lines[2] = {};
    LineSelection selection; // the keys' choice among the lines and items
    DWORD lastQuery = 0;
};

TodayScreen screen;

void PaintScreen(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    if (screen.theme)
        screen.theme->PaintBackground(window, dc, paint.rcPaint);
    EndPaint(window, &paint);
    bool whole = paint.rcPaint.left <= client.left && paint.rcPaint.top <= client.top &&
                 paint.rcPaint.right >= client.right && paint.rcPaint.bottom >= client.bottom;
    if (whole && screen.items)
        screen.items->ClearCaches();
}

int LineCount()
{
    return 2 + (screen.items ? static_cast<int>(screen.items->Items().size()) : 0);
}

// The window of line `index`: the date, the owner, then the items in order.
HWND LineWindow(int index)
{
    if (index < 0)
        return nullptr;
    if (index < 2)
        return screen.lines[index];
    if (!screen.items || index - 2 >= static_cast<int>(screen.items->Items().size()))
        return nullptr;
    return screen.items->Items()[index - 2]->window;
}

void ShowSelection()
{
    screen.selection.Fit(LineCount());
    for (int index = 0; index < 2; ++index)
        ShowLineSelected(screen.lines[index], screen.selection.Selected() == index);
    if (screen.frame)
        screen.frame->Surround(screen.selection.Selected() >= 2 ? LineWindow(screen.selection.Selected()) : nullptr);
}

void MoveSelection(SelectionMove move)
{
    if (screen.selection.Move(move, LineCount()))
        ShowSelection();
}

// Enter or Space on the chosen line is a tap at its middle.
void TapSelection()
{
    HWND target = LineWindow(screen.selection.Selected());
    if (!IsWindow(target))
        return;
    RECT client;
    GetClientRect(target, &client);
    LPARAM middle = MAKELPARAM((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    PostMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessage(target, WM_LBUTTONUP, 0, middle);
}

bool AnswerKey(UINT key)
{
    if (auto move = SelectionMoveFor(key, GetKeyState(VK_SHIFT) < 0)) {
        MoveSelection(*move);
        return true;
    }
    if (key == VK_RETURN || key == VK_SPACE) {
        TapSelection();
        return true;
    }
    return false;
}

void ReloadItems()
{
    if (screen.theme) {
        screen.theme->ReadColours();
        for (HWND line : screen.lines)
            InvalidateRect(line, nullptr, FALSE);
    }
    if (screen.items)
        screen.items->Reload();
    ShowSelection();
    screen.lastQuery = GetTickCount();
}

void OpenSettingsPage(HWND window)
{
    if (ShowSettingsPage(screen.instance, window, *screen.items))
        ReloadItems();
}

LRESULT CALLBACK TodayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintScreen(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers everything with the picture
    case WM_KEYDOWN:
        if (AnswerKey(static_cast<UINT>(wParam)))
            return 0;
        break;
    case TODAYM_GETCOLOR:
        return screen.theme ? screen.theme->Colour(wParam) : RGB(255, 255, 255);
    case WM_SIZE:
        // On a desktop the close button minimises; a Today screen nobody can
        // see again has nothing left to do.
        if (wParam == SIZE_MINIMIZED)
            DestroyWindow(window);
        return 0;
    case WM_WININICHANGE:
        if (wParam == TODAY_RELOAD_ITEMS)
            ReloadItems();
        return 0;
    case WM_TIMER:
        if (wParam == kDateTimer)
            LookAtTheDate(screen.lines[0], window, kDateTimer);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_TODAY_SETTINGS)
            OpenSettingsPage(window);
        return 0;
    case WM_DESTROY:
        if (screen.items)
            screen.items->Drop();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

bool CreateScreen(HINSTANCE instance)
{
    WNDCLASS screenClass{};
    screenClass.lpfnWndProc = TodayWndProc;
    screenClass.hInstance = instance;
    screenClass.lpszClassName = kScreenClass;
    if (RegisterClass(&screenClass) == 0)
        return false;
    screen.instance = instance;
    screen.window = CreateWindowEx(0, kScreenClass, kScreenTitle, WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr,
                                   nullptr, instance, nullptr);
    if (screen.window == nullptr)
        return false;
    SHMENUBARINFO menuBar{};
    menuBar.cbSize = sizeof menuBar;
    menuBar.hwndParent = screen.window;
    menuBar.nToolBarId = IDR_TODAY_MENUBAR;
    menuBar.hInstRes = instance;
    SHCreateMenuBar(&menuBar);

    screen.theme = std::make_unique<Theme>(instance, screen.window);
    CreateTodayLines(instance, screen.window, *screen.theme, screen.lines);
    screen.frame = std::make_unique<SelectionFrame>(instance, screen.window, *screen.theme);
    screen.items = std::make_unique<ItemHost>(screen.window, 2 * kLineHeight);
    LookAtTheDate(screen.lines[0], screen.window, kDateTimer);
    ReloadItems();
    SetForegroundWindow(screen.window);
    return true;
}

// Between messages: ask the items about their data when the period is over.
void AfterMessage()
{
    if (!screen.items || GetTickCount() - screen.lastQuery < kQueryPeriodMs)
        return;
    screen.lastQuery = GetTickCount();
    if (screen.items->AskHeights()) {
        screen.items->Layout();
        ShowSelection();
    }
}

int RunScreen(HINSTANCE instance, std::optional<MarkPage> page)
{
    KeepLargeBlocksApart();
    // One Today screen per device: a second start brings it forward.
    if (HWND running = FindWindow(kScreenClass, nullptr)) {
        SetForegroundWindow(running);
        return 0;
    }
    // What a tap on an item starts (the viewer) goes with the screen, and so
    // with its supervisor.
    ce::processes::SetChildrenEndWithThisProcess(true);
    WatchItemCalls(std::move(page));
    if (!CreateScreen(instance))
        return 1;
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
        AfterMessage();
    }
    MarkClosing();
    screen.items.reset();
    screen.frame.reset();
    screen.theme.reset();
    return static_cast<int>(message.wParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    if (commandLine != nullptr && wcscmp(commandLine, kScreenOption) == 0)
        return RunScreen(instance, MarkPage::Inherited());
    if (auto status = Supervise())
        return *status;
    // Nothing to share a mark through: the screen runs alone.
    return RunScreen(instance, std::nullopt);
}
