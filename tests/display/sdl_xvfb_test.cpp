// This process's own windows on the SDL display, on a virtual desktop with a
// real window manager (Xvfb and openbox): one native window for the whole
// screen, its pixels, its title, its frame's buttons, and the pointer, the
// wheel and the keys reaching the handheld's windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "display/display.h"
#include "display/screen_image.h"
#include "support/filled_window.h"
#include "windows/input.h"
#include "windows/key_state.h"
#include "windows/window_queries.h"

namespace {

using display_test::ClientWindow;
using display_test::Geometry;
using namespace std::chrono_literals;

// SetUp hands this number to the display through CE_DISPLAY_SCALE, and OnScreen uses the same
// constant to aim the pointer, so both sides measure alike. The scale test also starts from it:
// its first step expects to go down to 1.
constexpr int kScale = 2;

// Messages a recording window heard.
struct Heard {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Sampled inside the handler, because by the time a test looks at the record the key has been
    // released again.
    bool controlDown; // GetKeyState(VK_CONTROL) while it was handled
};
// The record and the two flags below are globals because a window procedure is a plain function
// with no way to reach the fixture. SetUp resets all three, so one test's messages are not counted
// in the next.
std::vector<Heard> heard;
bool minimised = false;
bool closeAsked = false;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        heard.push_back({window, message, wParam, lParam, GetKeyState(VK_CONTROL) < 0});
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Taken here, not passed to the parent.
        heard.push_back({window, message, wParam, lParam, false});
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            minimised = true;
        return 0;
    case WM_CLOSE:
        closeAsked = true;
        return 0;
    }
    return FilledProc(window, message, wParam, lParam);
}

// A top-level window (or a child, given a parent) that paints itself in one
// colour and records what it hears.
HWND MakeWindow(const char16_t* title, RECT place, COLORREF color, HWND parent = nullptr)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"Recording";
    // Runs for each window made, so the class may be registered already; the result is therefore
    // not looked at.
    RegisterClass(&wc);
    // A child is created visible, while a top-level window starts hidden and is shown at the end,
    // after its colour has been stored.
    DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    // The rectangle's right and bottom are exclusive: {20, 60, 140, 180} becomes a 120 by 120
    // window at (20, 60). For a child the position counts from the parent's client corner, not
    // from the screen.
    HWND window = CreateWindowEx(0, u"Recording", title, style, place.left, place.top, place.right - place.left,
                                 place.bottom - place.top, parent, nullptr, nullptr, nullptr);
    // The colour is kept with the window rather than in a variable, so windows of different
    // colours can share one procedure.
    SetWindowLongPtr(window, GWL_USERDATA, static_cast<LONG_PTR>(color));
    if (!parent)
        ShowWindow(window, SW_SHOW);
    return window;
}

class SdlOnADesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.Failure())
            GTEST_SKIP() << "no virtual desktop: " << *desktop.Failure();
        setenv("DISPLAY", desktop.Display().c_str(), 1);
        setenv("CE_DISPLAY", "sdl", 1);
        setenv("CE_DISPLAY_SCALE", std::to_string(kScale).c_str(), 1);
        ce::display::Shutdown();
        ce::windows::ResetKeyState();
        heard.clear();
        minimised = false;
        closeAsked = false;
    }
    void TearDown() override
    {
        for (HWND top : ce::windows::TopLevelWindowHandles())
            DestroyWindow(top);
        ce::display::Shutdown();
        setenv("CE_DISPLAY", "headless", 1);
    }

    // Runs this thread's messages until the condition holds or the bound
    // passes. A timer makes GetMessage return now and then to look.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 15s)
    {
        auto deadline = std::chrono::steady_clock::now() + bound;
        // With no window given, the id argument is ignored and the system picks one; the returned
        // id is the one KillTimer needs below.
        UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
        // Checked before the first message is taken, so a condition that already holds leaves the
        // queue untouched.
        bool held = condition();
        while (!held && std::chrono::steady_clock::now() < deadline) {
            MSG message;
            // Zero means WM_QUIT and a negative value an error. Either ends the wait with the
            // condition unmet instead of spinning until the deadline.
            if (GetMessage(&message, nullptr, 0, 0) <= 0)
                break;
            // This step makes WM_CHAR out of key-down messages, which the key test expects among
            // what it hears.
            TranslateMessage(&message);
            DispatchMessage(&message);
            held = condition();
        }
        KillTimer(nullptr, timer);
        return held;
    }

    // This process's one native window, once the window manager has it.
    std::optional<ClientWindow> Native()
    {
        std::optional<ClientWindow> found;
        PumpUntil([&] {
            // Exactly one window must belong to this process, so a second native window makes the
            // wait run out and return nothing. Being listed is not enough, since a window manager
            // also lists minimised windows, which are not mapped.
            auto mine = desktop.X().ClientsOf(getpid());
            if (mine.size() == 1 && desktop.X().IsMapped(mine.front().id))
                found = mine.front();
            return found.has_value();
        });
        return found;
    }

    // The title of this process's one native window; empty without one.
    std::string Title()
    {
        // Looks once and does not pump messages, so a test waiting for a title change has to call
        // it from within PumpUntil.
        auto mine = desktop.X().ClientsOf(getpid());
        return mine.size() == 1 ? mine.front().title : std::string();
    }

    // The native window shows the composed screen, each pixel a
    // scale-by-scale block.
    bool ShowsTheScreen(unsigned long native, int scale)
    {
        auto screen = ce::display::ComposeScreen();
        auto geometry = desktop.X().GeometryOf(native);
        // Comparing sizes first makes a wrong scale fail at once, and it keeps the divided
        // coordinates in the loop below inside the composed screen.
        if (!geometry || geometry->width != screen->Width() * scale || geometry->height != screen->Height() * scale)
            return false;
        // The window can vanish or be hidden between the two requests. That counts as not showing
        // the screen yet, and a polling caller simply tries again.
        auto pixels = desktop.X().Pixels(native, *geometry);
        if (!pixels)
            return false;
        // Dividing maps each native pixel back to its device pixel: at scale 2, native (5, 9) is
        // compared with screen (2, 4). The mask drops the composed pixel's top byte, since Pixels
        // returns plain 0xRRGGBB.
        for (int y = 0; y < geometry->height; ++y)
            for (int x = 0; x < geometry->width; ++x)
                if ((*pixels)[static_cast<std::size_t>(y) * geometry->width + x] !=
                    (screen->At(x / scale, y / scale) & 0xFFFFFF))
                    return false;
        return true;
    }

    // The screen position of a device pixel's block centre.
    std::pair<int, int> OnScreen(unsigned long native, int x, int y)
    {
        auto geometry = desktop.X().GeometryOf(native).value_or(Geometry{});
        // Adds half a block so that the pointer does not sit on a block's border. With the client
        // area at (10, 30), device pixel (60, 120) becomes 10 + 120 + 1 = 131 and 30 + 240 + 1 =
        // 271. This holds only while the display runs at kScale.
        return {geometry.x + x * kScale + kScale / 2, geometry.y + y * kScale + kScale / 2};
    }

    // Where a window of any size shows the screen: at the largest whole
    // scale that fits it, centred.
    struct Fitted {
        int scale, left, top;
    };
    static Fitted FittedIn(const Geometry& geometry)
    {
        int scale = std::max(1, std::min(geometry.width / 240, geometry.height / 320));
        return {scale, (geometry.width - 240 * scale) / 2, (geometry.height - 320 * scale) / 2};
    }

    // The native window, of this size, shows the composed screen fitted in
    // it, and the navigation bar's colour around it.
    bool ShowsTheScreenFitted(unsigned long native, int width, int height)
    {
        auto screen = ce::display::ComposeScreen();
        auto geometry = desktop.X().GeometryOf(native);
        if (!geometry || geometry->width != width || geometry->height != height)
            return false;
        auto pixels = desktop.X().Pixels(native, *geometry);
        if (!pixels)
            return false;
        const Fitted fitted = FittedIn(*geometry);
        const COLORREF bar = GetSysColor(COLOR_ACTIVECAPTION);
        const std::uint32_t margin = (GetRValue(bar) << 16) | (GetGValue(bar) << 8) | GetBValue(bar);
        for (int y = 0; y < geometry->height; ++y)
            for (int x = 0; x < geometry->width; ++x) {
                int dx = x - fitted.left, dy = y - fitted.top;
                bool inside = dx >= 0 && dy >= 0 && dx < 240 * fitted.scale && dy < 320 * fitted.scale;
                std::uint32_t expected = inside ? screen->At(dx / fitted.scale, dy / fitted.scale) & 0xFFFFFF : margin;
                if ((*pixels)[static_cast<std::size_t>(y) * geometry->width + x] != expected)
                    return false;
            }
        return true;
    }

    // The screen position of a device pixel's block centre in a window of
    // any size.
    std::pair<int, int> OnScreenFitted(unsigned long native, int x, int y)
    {
        auto geometry = desktop.X().GeometryOf(native).value_or(Geometry{});
        const Fitted fitted = FittedIn(geometry);
        return {geometry.x + fitted.left + x * fitted.scale + fitted.scale / 2,
                geometry.y + fitted.top + y * fitted.scale + fitted.scale / 2};
    }

    // The whole frame of the window lies on the desktop.
    bool FrameOnTheDesktop(unsigned long native)
    {
        auto geometry = desktop.X().GeometryOf(native);
        auto frame = desktop.X().FrameExtents(native);
        if (!geometry || !frame)
            return false;
        auto [width, height] = desktop.X().ScreenSize();
        const long left = (*frame)[0], right = (*frame)[1], top = (*frame)[2], bottom = (*frame)[3];
        return geometry->x - left >= 0 && geometry->y - top >= 0 && geometry->x + geometry->width + right <= width &&
               geometry->y + geometry->height + bottom <= height;
    }

    display_test::VirtualDesktop desktop;
};

// A timer whose handler outlasts its period is always due, so GetMessage
// never waits; the screen must show what was painted all the same.
LRESULT CALLBACK BusyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // 15 ms of work against the 10 ms period the test sets, so the next tick is due before
        // this one returns.
        auto until = std::chrono::steady_clock::now() + 15ms;
        while (std::chrono::steady_clock::now() < until) {
        }
        return 0;
    }
    return FilledProc(window, message, wParam, lParam);
}

TEST_F(SdlOnADesktop, ShowsWhatWasPaintedWhileTheThreadsTimersAreAlwaysDue)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = BusyProc;
    wc.lpszClassName = u"Busy";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, u"Busy", u"Busy", WS_POPUP, 0, 26, 100, 50, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(window, GWL_USERDATA, static_cast<LONG_PTR>(RGB(255, 0, 0)));
    ShowWindow(window, SW_SHOW);
    // Stops here if another display was chosen, rather than letting the loop below run out its 15
    // seconds with a misleading message.
    ASSERT_STREQ(ce::display::Active().Name(), "sdl");
    SetTimer(window, 1, 10, nullptr);
    std::optional<unsigned long> native;
    bool shown = false;
    auto deadline = std::chrono::steady_clock::now() + 15s;
    // Takes one message per turn and then looks at the screen. The timer that is due keeps
    // GetMessage returning, so the deadline is checked regularly without PumpUntil's extra timer.
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        GetMessage(&message, nullptr, 0, 0);
        DispatchMessage(&message);
        if (!native)
            if (auto mine = desktop.X().ClientsOf(getpid()); mine.size() == 1)
                native = mine.front().id;
        // Stays false until the native window has been found; after that the remembered id is used
        // and the client list is not asked again.
        shown = native && ShowsTheScreen(*native, kScale);
    }
    EXPECT_TRUE(shown) << "the native window never showed the painted screen";
}

TEST_F(SdlOnADesktop, OneNativeWindowShowsTheWholeScreenTitledByTheWindowInFront)
{
    HWND main = MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 200));
    // Lies wholly inside the main window, so the pixels can match only if both windows are
    // composed in the right order.
    HWND front = MakeWindow(u"Front", {20, 60, 140, 180}, RGB(200, 0, 0));
    auto native = Native();
    ASSERT_TRUE(native) << "no single native window";
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheScreen(native->id, kScale); }))
        << "the native window does not show both windows composed";
    EXPECT_TRUE(PumpUntil([&] { return Title() == "Front"; }));

    ShowWindow(front, SW_HIDE);
    SetForegroundWindow(main);
    EXPECT_TRUE(PumpUntil([&] { return Title() == "Main"; }));
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheScreen(native->id, kScale); }));

    // With nothing shown, the program shows no native window.
    ShowWindow(main, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !desktop.X().IsMapped(native->id); }));
    // Checked apart from the unmapping above, because the client list is the window manager's own
    // and may be updated a little later.
    EXPECT_TRUE(PumpUntil([&] { return desktop.X().ClientsOf(getpid()).empty(); }));
}

TEST_F(SdlOnADesktop, TheFramesCloseButtonMinimisesTheMainWindowAsTheHandheldsXDoes)
{
    HWND main = MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 255));
    MakeWindow(u"Box", {20, 60, 140, 180}, RGB(0, 255, 0));
    auto native = Native();
    ASSERT_TRUE(native);
    desktop.X().PressCloseButton(native->id);
    EXPECT_TRUE(PumpUntil([] { return minimised; })) << "the close button did not minimise the main window";
    EXPECT_FALSE(closeAsked) << "the close button asked a window to close";
    EXPECT_TRUE(ce::windows::IsMinimized(main));
    // Shown again, the program comes back in its native window.
    ShowWindow(main, SW_SHOWNORMAL);
    EXPECT_TRUE(PumpUntil([&] { return desktop.X().FindMapped("Main").has_value(); }));
}

TEST_F(SdlOnADesktop, TheFramesMinimiseOnlyIconifiesAndSetForegroundWindowBringsItBack)
{
    HWND main = MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 255));
    auto native = Native();
    ASSERT_TRUE(native);
    desktop.X().Minimise(native->id);
    ASSERT_TRUE(PumpUntil([&] { return desktop.X().IsIconic(native->id); })) << "the window manager did not minimise";
    PumpUntil([] { return false; }, 300ms); // time for a wrong reaction to show
    EXPECT_FALSE(minimised) << "minimising the native window minimised the program's window";
    EXPECT_TRUE(IsWindowVisible(main));

    SetForegroundWindow(main);
    // Both conditions are needed: a window can be restored and still lie behind another one.
    EXPECT_TRUE(PumpUntil([&] {
        return !desktop.X().IsIconic(native->id) && desktop.X().ActiveWindow() == native->id;
    })) << "SetForegroundWindow did not bring the native window back in front";
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheScreen(native->id, kScale); }));
}

TEST_F(SdlOnADesktop, TheFirstClickActsAtDevicePixelsAndTheWheelReachesTheWindowUnderThePointer)
{
    HWND main = MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 255));
    HWND child = MakeWindow(u"", {40, 50, 140, 150}, RGB(255, 255, 0), main);
    auto native = Native();
    ASSERT_TRUE(native);
    // Another program takes the front; the first click on ours still acts.
    auto other = desktop.X().OpenWindow("Another program");
    ASSERT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == other; }));
    auto [x, y] = OnScreen(native->id, 60, 120); // on the child: client (20, 44)
    desktop.X().Click(x, y);
    ASSERT_TRUE(PumpUntil([] { return heard.size() >= 2; })) << "the click never arrived";
    EXPECT_EQ(heard[0].window, child);
    EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(heard[0].lParam, MAKELPARAM(20, 44));
    EXPECT_EQ(heard[1].message, static_cast<UINT>(WM_LBUTTONUP));

    struct Turn {
        int x, y, steps;
        bool sideways;
        HWND window;
        UINT message;
        int delta;
    };
    const Turn turns[] = {{60, 120, 1, false, child, WM_MOUSEWHEEL, WHEEL_DELTA},
                          {200, 250, -1, false, main, WM_MOUSEWHEEL, -WHEEL_DELTA},
                          {60, 120, 1, true, child, WM_MOUSEHWHEEL, WHEEL_DELTA},
                          {200, 250, -1, true, main, WM_MOUSEHWHEEL, -WHEEL_DELTA}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(std::to_string(turn.delta) + (turn.sideways ? " sideways" : ""));
        heard.clear();
        auto [wx, wy] = OnScreen(native->id, turn.x, turn.y);
        if (turn.sideways)
            desktop.X().SidewaysWheel(wx, wy, turn.steps);
        else
            desktop.X().Wheel(wx, wy, turn.steps);
        ASSERT_TRUE(PumpUntil([] { return !heard.empty(); })) << "the wheel never arrived";
        EXPECT_EQ(heard[0].window, turn.window);
        EXPECT_EQ(heard[0].message, turn.message);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(heard[0].wParam), turn.delta);
        EXPECT_EQ(heard[0].lParam, MAKELPARAM(turn.x, turn.y)) << "the wheel's position is in screen pixels";
    }
}

// What a chord of desktop keys becomes: the key messages in order, as
// (message, key) pairs, and the characters typed.
struct Chord {
    // X keysym names, pressed in this order and released in reverse.
    std::vector<std::string> keys;
    std::vector<std::pair<UINT, WPARAM>> messages;
};

TEST_F(SdlOnADesktop, DesktopKeysArriveAsTheHandheldsKeyMessages)
{
    // The cases pin where a WM_CHAR comes and where it does not: Shift+Tab types a tab but
    // Ctrl+Tab types nothing, and Ctrl+A types 0x01, the letter's code 0x41 less 0x40. The period
    // arrives as a character alone, without key messages, while F10 and Alt come as system keys.
    const Chord chords[] = {
        {{"Control_L", "Tab"},
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_TAB}, {WM_KEYUP, VK_TAB}, {WM_KEYUP, VK_CONTROL}}},
        {{"Shift_L", "Tab"},
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_TAB}, {WM_CHAR, '\t'}, {WM_KEYUP, VK_TAB}, {WM_KEYUP, VK_SHIFT}}},
        {{"a"}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
        {{"Shift_L", "a"},
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}}},
        {{"Control_L", "a"},
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 0x01}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_CONTROL}}},
        {{"space"}, {{WM_KEYDOWN, VK_SPACE}, {WM_CHAR, ' '}, {WM_KEYUP, VK_SPACE}}},
        {{"period"}, {{WM_CHAR, '.'}}},
        {{"Return"}, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYUP, VK_RETURN}}},
        {{"Escape"}, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 0x1B}, {WM_KEYUP, VK_ESCAPE}}},
        {{"BackSpace"}, {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 0x08}, {WM_KEYUP, VK_BACK}}},
        {{"Delete"}, {{WM_KEYDOWN, VK_DELETE}, {WM_KEYUP, VK_DELETE}}},
        {{"Left"}, {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}},
        {{"Right"}, {{WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, VK_RIGHT}}},
        {{"Up"}, {{WM_KEYDOWN, VK_UP}, {WM_KEYUP, VK_UP}}},
        {{"Down"}, {{WM_KEYDOWN, VK_DOWN}, {WM_KEYUP, VK_DOWN}}},
        {{"Home"}, {{WM_KEYDOWN, VK_HOME}, {WM_KEYUP, VK_HOME}}},
        {{"End"}, {{WM_KEYDOWN, VK_END}, {WM_KEYUP, VK_END}}},
        {{"Prior"}, {{WM_KEYDOWN, VK_PRIOR}, {WM_KEYUP, VK_PRIOR}}},
        {{"Next"}, {{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}},
        {{"F1"}, {{WM_KEYDOWN, VK_F1}, {WM_KEYUP, VK_F1}}},
        {{"F12"}, {{WM_KEYDOWN, VK_F12}, {WM_KEYUP, VK_F12}}},
        {{"F10"}, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
        {{"Alt_L"}, {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}},
        {{"Shift_L", "F10"},
         {{WM_KEYDOWN, VK_SHIFT}, {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}, {WM_KEYUP, VK_SHIFT}}},
    };
    HWND main = MakeWindow(u"Keys", {0, 26, 240, 294}, RGB(0, 0, 255));
    auto native = Native();
    ASSERT_TRUE(native);
    // Keys need two kinds of focus: the program's own, checked here, and the desktop's, awaited on
    // the next line.
    ASSERT_EQ(GetFocus(), main);
    ASSERT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == native->id; })) << "the window never got the keys";
    for (const Chord& chord : chords) {
        SCOPED_TRACE(chord.keys.back());
        heard.clear();
        desktop.X().Keys(chord.keys);
        // The last message expected, then a moment for any that should not come.
        auto last = chord.messages.back();
        // The result is not used: if the last message fails to come, the comparison below reports
        // the whole list that did arrive.
        PumpUntil([&] {
            return std::any_of(heard.begin(), heard.end(),
                               [&](const Heard& h) { return h.message == last.first && h.wParam == last.second; });
        });
        PumpUntil([] { return false; }, 50ms);
        std::vector<std::pair<UINT, WPARAM>> got;
        for (const Heard& h : heard)
            got.emplace_back(h.message, h.wParam);
        // Compares order and number as well as content, so an extra, missing or swapped message
        // fails.
        EXPECT_EQ(got, chord.messages);
        if (chord.keys.front() == "Control_L") {
            // The chord reads as one: Ctrl is down while the key is handled.
            ASSERT_GE(heard.size(), 2u);
            // Record 0 is Ctrl's own key-down, so record 1 is the second key's.
            EXPECT_TRUE(heard[1].controlDown);
        }
    }
}

// A window that leaves its keys to DefWindowProc and counts what they open.
int menusOpened = 0;  // WM_SYSCOMMAND with SC_KEYMENU
int contextMenus = 0; // WM_CONTEXTMENU
std::vector<WPARAM> keysUp;
std::vector<WPARAM> keysHeldOnArrival; // key-downs marked as down already

LRESULT CALLBACK MenuKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (lParam & ce::windows::kKeyWasDown)
            keysHeldOnArrival.push_back(wParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        keysUp.push_back(wParam);
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_KEYMENU)
            break;
        ++menusOpened;
        return 0;
    case WM_CONTEXTMENU:
        ++contextMenus;
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            minimised = true;
        return 0;
    }
    return FilledProc(window, message, wParam, lParam);
}

// What the desktop user does, and what it opens in the window.
struct DesktopChord {
    const char* name;
    std::function<void(unsigned long native)> act;
    UINT lastKeyUp; // the key whose release ends the chord, as the window hears it
    int menus;
    int contextMenus;
    bool switchesAway = false; // the window manager gives the other program the front
};

// The window manager's own chords (openbox's Alt+Tab, Alt+F4, and Alt with
// the left button, which raises or moves the window) take the keyboard or
// the pointer while Alt is down: no menu opens, though Alt's release comes.
// Shift+F10 is the context menu whichever key is let go first.
TEST_F(SdlOnADesktop, AltOpensTheMenuAloneAndNotInTheWindowManagersChords)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuKeyProc;
    wc.lpszClassName = u"MenuKeys";
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, u"MenuKeys", u"Keys", WS_POPUP, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(main, GWL_USERDATA, static_cast<LONG_PTR>(RGB(0, 0, 255)));
    ShowWindow(main, SW_SHOW);
    auto native = Native();
    ASSERT_TRUE(native);
    // Another program to switch to; then ours comes to the front again.
    auto other = desktop.X().OpenWindow("Another program");
    ASSERT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == other; }));
    auto centre = [this](unsigned long window) { return OnScreen(window, 120, 160); };
    auto key = [this](const char* name, bool down) { desktop.X().Key(name, down); };
    const DesktopChord chords[] = {
        {"Alt alone", [&](unsigned long) { desktop.X().Keys({"Alt_L"}); }, VK_MENU, 1, 0},
        {"Alt+Tab",
         [&](unsigned long) {
             desktop.X().Keys({"Alt_L", "Tab"});
         },
         VK_MENU, 0, 0, true},
        {"Alt+click",
         [&](unsigned long window) {
             auto [x, y] = centre(window);
             key("Alt_L", true);
             desktop.X().Click(x, y);
             key("Alt_L", false);
         },
         VK_MENU, 0, 0},
        {"Alt+drag",
         [&](unsigned long window) {
             auto [x, y] = centre(window);
             key("Alt_L", true);
             desktop.X().Press(x, y);
             desktop.X().Release(x + 60, y + 40);
             key("Alt_L", false);
         },
         VK_MENU, 0, 0},
        {"Shift+F10, F10 let go first",
         [&](unsigned long) {
             desktop.X().Keys({"Shift_L", "F10"});
         },
         VK_SHIFT, 0, 1},
        {"Shift+F10, Shift let go first",
         [&](unsigned long) {
             key("Shift_L", true);
             key("F10", true);
             key("Shift_L", false);
             key("F10", false);
         },
         VK_F10, 0, 1},
        // Alt pressed in another program, still held when ours comes to the front.
        {"Alt held as the window comes",
         [&](unsigned long) {
             auto place = desktop.X().GeometryOf(other).value_or(Geometry{});
             desktop.X().Click(place.x + place.width / 2, place.y + place.height / 2); // the other program's
             EXPECT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == other; }));
             key("Alt_L", true);
             SetForegroundWindow(main);
             EXPECT_TRUE(PumpUntil([&] {
                 return std::find(keysHeldOnArrival.begin(), keysHeldOnArrival.end(), VK_MENU) !=
                        keysHeldOnArrival.end();
             })) << "the window never heard that Alt was held";
             key("Alt_L", false);
         },
         VK_MENU, 0, 0},
        {"Alt again alone", [&](unsigned long) { desktop.X().Keys({"Alt_L"}); }, VK_MENU, 1, 0},
        // Last: the window manager's close request minimises the program.
        {"Alt+F4",
         [&](unsigned long) {
             desktop.X().Keys({"Alt_L", "F4"});
         },
         VK_MENU, 0, 0},
    };
    for (const DesktopChord& chord : chords) {
        SCOPED_TRACE(chord.name);
        SetForegroundWindow(main);
        ASSERT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == native->id; }))
            << "the window never got the keys";
        PumpUntil([] { return false; }, 100ms); // the focus's own news handled first
        menusOpened = 0;
        contextMenus = 0;
        keysUp.clear();
        keysHeldOnArrival.clear();
        chord.act(native->id);
        EXPECT_TRUE(PumpUntil([&] { return std::find(keysUp.begin(), keysUp.end(), chord.lastKeyUp) != keysUp.end(); }))
            << "the chord's last key never came up";
        PumpUntil([] { return false; }, 100ms); // a moment for a menu that should not open
        EXPECT_EQ(menusOpened, chord.menus);
        EXPECT_EQ(contextMenus, chord.contextMenus);
        if (chord.switchesAway) {
            // Keys sent this fast may let Alt go before the window manager
            // took the keyboard, and it then waits in its switching for a
            // release it missed: this one ends it (or reaches the other
            // program, which the switch already brought to the front).
            desktop.X().Keys({"Alt_L"});
            EXPECT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == other; }));
        }
    }
    EXPECT_TRUE(minimised) << "Alt+F4 did not reach the program as the frame's close request";
}

TEST_F(SdlOnADesktop, CtrlPlusAndCtrlMinusChangeTheScaleWhileTheProgramRuns)
{
    MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 255));
    auto native = Native();
    ASSERT_TRUE(native);
    ASSERT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == native->id; }));
    // Each step starts from the scale the one before left, beginning at kScale: 2 to 1, back to 2,
    // then the same again with the keypad. The order of the entries therefore matters. Plus is
    // pressed as the "equal" key, without Shift.
    const std::pair<const char*, int> steps[] = {{"minus", 1}, {"equal", 2}, {"KP_Subtract", 1}, {"KP_Add", 2}};
    for (auto [key, scale] : steps) {
        SCOPED_TRACE(key);
        desktop.X().Keys({"Control_L", key});
        // The scale is copied into a capture of its own because C++17 does not let a lambda
        // capture a structured binding directly.
        EXPECT_TRUE(PumpUntil([&, scale = scale] { return ShowsTheScreen(native->id, scale); }))
            << "the window did not show the screen at scale " << scale << "; it is "
            << desktop.X().GeometryOf(native->id).value_or(Geometry{}).width << " pixels wide";
    }
    // The keys that changed the scale reach no window.
    EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [](const Heard& h) { return h.message == WM_CHAR; }));
}

} // namespace

namespace {

TEST_F(SdlOnADesktop, TheFrameResizesAndMaximisesTheWindowWithTheScreenFittedAndTapsLanding)
{
    HWND main = MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 255));
    HWND child = MakeWindow(u"", {40, 50, 140, 150}, RGB(255, 255, 0), main);
    auto native = Native();
    ASSERT_TRUE(native);
    ASSERT_TRUE(PumpUntil([&] { return ShowsTheScreen(native->id, kScale); }));

    // Smaller than scale 2 needs, wider than high: scale 1 in the middle.
    desktop.X().Resize(native->id, 700, 500);
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheScreenFitted(native->id, 700, 500); }))
        << "the resized window does not show the screen at scale 1, centred; it is "
        << desktop.X().GeometryOf(native->id).value_or(Geometry{}).width << " by "
        << desktop.X().GeometryOf(native->id).value_or(Geometry{}).height;
    auto tapLands = [&](const char* where) {
        SCOPED_TRACE(where);
        heard.clear();
        auto [x, y] = OnScreenFitted(native->id, 60, 120); // on the child: client (20, 44)
        desktop.X().Click(x, y);
        ASSERT_TRUE(PumpUntil([] { return heard.size() >= 2; })) << "the click never arrived";
        EXPECT_EQ(heard[0].window, child);
        EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(heard[0].lParam, MAKELPARAM(20, 44));
    };
    tapLands("resized");

    // A click in the margin is no tap.
    heard.clear();
    auto geometry = desktop.X().GeometryOf(native->id).value_or(Geometry{});
    desktop.X().Click(geometry.x + 20, geometry.y + geometry.height / 2);
    PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(heard.empty()) << "a click beside the screen reached a window";

    desktop.X().Maximise(native->id);
    auto [screenWidth, screenHeight] = desktop.X().ScreenSize();
    ASSERT_TRUE(PumpUntil([&] {
        auto now = desktop.X().GeometryOf(native->id);
        return now && now->width > screenWidth - 40 && now->height > screenHeight - 80;
    })) << "the window manager did not maximise the window";
    geometry = desktop.X().GeometryOf(native->id).value_or(Geometry{});
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheScreenFitted(native->id, geometry.width, geometry.height); }))
        << "the maximised window does not show the screen fitted, centred";
    tapLands("maximised");
}

TEST_F(SdlOnADesktop, CtrlPlusStopsAtTheLargestScaleThatFitsTheDesktopAndKeepsTheWindowOnIt)
{
    setenv("CE_DISPLAY_SCALE", "1", 1);
    MakeWindow(u"Main", {0, 26, 240, 294}, RGB(0, 0, 255));
    auto native = Native();
    ASSERT_TRUE(native);
    ASSERT_TRUE(PumpUntil([&] { return ShowsTheScreen(native->id, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return desktop.X().ActiveWindow() == native->id; }));
    // Near the desktop's bottom right corner, where a larger window would
    // leave it.
    auto [screenWidth, screenHeight] = desktop.X().ScreenSize();
    desktop.X().Move(native->id, screenWidth - 260, screenHeight - 350);
    ASSERT_TRUE(PumpUntil([&] {
        auto now = desktop.X().GeometryOf(native->id);
        return now && now->x > screenWidth - 300;
    })) << "the window manager did not move the window";
    // 900 pixels high: scale 2 fits with the frame, scale 3 (960) does not.
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        desktop.X().Keys({"Control_L", "equal"});
        EXPECT_TRUE(PumpUntil([&] { return ShowsTheScreen(native->id, 2) && FrameOnTheDesktop(native->id); }))
            << "the window is not the screen at scale 2 with its frame on the desktop";
    }
    PumpUntil([] { return false; }, 300ms); // time for a wrong growth to show
    EXPECT_TRUE(ShowsTheScreen(native->id, 2));
    EXPECT_TRUE(FrameOnTheDesktop(native->id));
}

} // namespace
