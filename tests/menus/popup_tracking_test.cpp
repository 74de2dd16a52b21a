// TrackPopupMenuEx: the pop-up's place and look, taps and keys that choose
// or dismiss it, and the nested loop that keeps other windows' timers going.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "drawing/color.h"
#include "menus/popup_window.h"
#include "style/painter.h"
#include "windows.h"
#include "windows/input.h"
#include "windows/key_state.h"
#include "windows/painting.h"

namespace {

// Filled by OwnerProc. Tests with several cases empty it before each one, because SetUp runs once
// per test and not once per case.
std::vector<WORD> commands;    // WM_COMMAND ids the owner got
// Lets OwnerProc tell a command delivered inside the nested loop from one that was left in the
// queue for the caller.
bool trackingReturned = false; // set right after TrackPopupMenuEx returns
int commandsBeforeReturn = 0;

// Runs inside the nested loop, once per tick of the ticker window.
std::function<void(int tick)> onTick;
// Tests act on exact tick numbers, so a test that opens several pop-ups sets this to 0 before
// each; otherwise the awaited tick would be past already.
int ticks = 0;
// Needed because a rescue ends the call with FALSE, the same result as an ordinary dismissal.
// Without this flag a hang could pass for success.
bool rescued = false; // the ticker closed a pop-up that nothing else closed

// Records each command's id in order of arrival and counts those that come before TrackPopupMenuEx
// has returned.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        commands.push_back(LOWORD(wParam));
        if (!trackingReturned)
            ++commandsBeforeReturn;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Drives the tests from inside the pop-up's loop: while TrackPopupMenuEx blocks the test body, the
// timer messages it dispatches arrive here and run onTick.
LRESULT CALLBACK TickerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        ++ticks;
        if (onTick)
            onTick(ticks);
        // A pop-up that never closes would hang the test; end it instead,
        // and say so.
        if (ticks == 5000) {
            rescued = true;
            // Posted to the ticker's own window, so the rescue relies on the nested loop taking
            // keys from the queue whichever window they are meant for.
            PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Null when no pop-up is open, which is how the tests check that the window is gone after the
// call.
HWND OpenPopup()
{
    return FindWindow(ce::menus::kPopupClass, nullptr);
}

RECT RectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Screen coordinates in, screen coordinates out. In the one pop-up of menu 108 this point lies on
// the item whose command is 65535.
POINT Centre(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Both messages are posted, not sent, so the pop-up handles them only after the onTick call that
// made the tap has returned to the loop.
void Tap(POINT screen)
{
    ce::windows::PostPointerMessage(WM_LBUTTONDOWN, screen);
    ce::windows::PostPointerMessage(WM_LBUTTONUP, screen);
}

// Gives each test an owner window, a hidden ticker with a running timer, and menu 108. A test sets
// onTick first and then calls Track, which blocks until something done in onTick, or the rescue,
// closes the pop-up.
class PopupTracking : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be set before the first window is created, so that no real display is needed.
        setenv("CE_DISPLAY", "headless", 1);
        const std::pair<LPCWSTR, WNDPROC> classes[] = {{u"MenuOwner", OwnerProc}, {u"MenuTicker", TickerProc}};
        for (auto [name, procedure] : classes) {
            WNDCLASS wc{};
            wc.lpfnWndProc = procedure;
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = name;
            RegisterClass(&wc); // an earlier test may have registered it
        }
        // Covers x from 0 to 240 and y from 26 to 26 + 268 = 294, which leaves strips of the
        // screen above and below it that belong to no test window.
        owner = CreateWindowEx(0, u"MenuOwner", u"Owner", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                               nullptr, nullptr);
        // Never shown, as a window need not be visible for its timer to fire.
        ticker = CreateWindowEx(0, u"MenuTicker", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(ticker, nullptr);
        // A period of 1 ms keeps the tests short. Ticks are counted, not timed, so a slower timer
        // delays a test without changing its outcome.
        SetTimer(ticker, 1, 1, nullptr);
        menu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(108));
        ASSERT_NE(menu, nullptr);
        // Takes the messages left by creating the windows out of the queue, before the counters
        // below are reset for the test.
        Pump();
        commands.clear();
        ticks = 0;
        rescued = false;
        trackingReturned = false;
        // Keys held according to an earlier test would otherwise change how this test's key
        // messages are understood.
        ce::windows::ResetKeyState();
        commandsBeforeReturn = 0;
    }

    // onTick goes first: it holds references to locals of the test body, which no longer exist
    // here. Destroying the ticker ends its timer as well.
    void TearDown() override
    {
        onTick = nullptr;
        DestroyMenu(menu);
        DestroyWindow(ticker);
        DestroyWindow(owner);
        Pump();
    }

    // Stops at the first timer message, which is removed but not dispatched. The ticker keeps
    // producing new ones, so waiting for an empty queue might not end. Timer messages come only
    // when no posted message is waiting, so by then the posted commands have been delivered.
    static void Pump()
    {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_TIMER)
            DispatchMessage(&message);
    }

    // Does not pump after the call: a command posted by the pop-up stays in the queue, and the
    // test decides when to deliver it with Pump.
    BOOL Track(UINT flags, POINT at)
    {
        BOOL result = TrackPopupMenuEx(GetSubMenu(menu, 0), flags, at.x, at.y, owner, nullptr);
        trackingReturned = true;
        return result;
    }

    HWND owner = nullptr;
    HWND ticker = nullptr;
    HMENU menu = nullptr;
};

TEST_F(PopupTracking, ATapChoosesTheItemWhileOtherTimersKeepFiring)
{
    RECT shown{};
    // Waits until the third tick so that two earlier ones prove the timer runs while the pop-up is
    // open. Testing for equality makes the tap happen once.
    onTick = [&](int tick) {
        if (tick == 3) {
            shown = RectOf(OpenPopup());
            Tap(Centre(shown));
        }
    };
    EXPECT_EQ(Track(0, POINT{50, 100}), TRUE);
    EXPECT_GE(ticks, 3) << "the ticker's timer ran inside the loop";
    EXPECT_EQ(shown.left, 50);
    EXPECT_EQ(shown.top, 100);
    EXPECT_EQ(OpenPopup(), nullptr) << "the pop-up window is gone on return";
    EXPECT_TRUE(commands.empty()) << "nothing before the call returned";
    Pump();
    // 65535 is the largest id that fits in a WORD, so this also shows that the id is not cut short
    // or taken for a negative number.
    EXPECT_EQ(commands, std::vector<WORD>{65535});
    EXPECT_EQ(commandsBeforeReturn, 0);
}

// One way to end the pop-up: act receives its rectangle in screen coordinates on the second tick,
// result is what the call must return, and commands is what the owner must get once the queue is
// pumped.
struct Case {
    const char* name;
    UINT flags;
    std::function<void(const RECT& popup)> act;
    BOOL result;
    std::vector<WORD> commands;
};

TEST_F(PopupTracking, TapsKeysAndQuitEndThePopupAsTheyShould)
{
    // The flags change how a choice is reported. TPM_RETURNCMD returns the id itself, 65535, in
    // place of TRUE and TPM_NONOTIFY still returns TRUE, but neither sends the owner a command.
    const Case cases[] = {
        {"tap on the item with TPM_RETURNCMD", TPM_RETURNCMD, [](const RECT& r) { Tap(Centre(r)); }, 65535, {}},
        {"tap on the item with TPM_NONOTIFY", TPM_NONOTIFY, [](const RECT& r) { Tap(Centre(r)); }, TRUE, {}},
        {"tap outside",
         0,
         [](const RECT&) {
             // Left of the pop-up, which starts at x = 60, and below the owner, which ends at y =
             // 294.
             Tap(POINT{5, 300});
         },
         FALSE,
         {}},
        {"pen down on the item, up outside, then Escape",
         0,
         [this](const RECT& r) {
             ce::windows::PostPointerMessage(WM_LBUTTONDOWN, Centre(r));
             // The right and bottom edges are already outside the rectangle, and 20 pixels more
             // leave no doubt. Lifting the pen there must not choose the item, although it was
             // pressed.
             ce::windows::PostPointerMessage(WM_LBUTTONUP, POINT{r.right + 20, r.bottom + 20});
             PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 0);
         },
         FALSE,
         {}},
        {"Escape", 0, [this](const RECT&) { PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 0); }, FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        ticks = 0;
        // Captures the loop's current case by reference, so it is replaced on each round before
        // Track can run it.
        onTick = [&](int tick) {
            if (tick == 2)
                c.act(RectOf(OpenPopup()));
        };
        EXPECT_EQ(Track(c.flags, POINT{60, 80}), c.result);
        EXPECT_EQ(OpenPopup(), nullptr);
        Pump();
        EXPECT_EQ(commands, c.commands);
    }
}

// Whatever comes to the front while the pop-up is open, the pop-up stays
// above it and on show, so the next tap on it chooses what the user sees.
struct RaiseCase {
    const char* name;
    // Gets a reference to the other window's handle, so that a case which creates one can hand it
    // back for the test to destroy.
    std::function<void(HWND owner, HWND& other)> raise;
};

TEST_F(PopupTracking, ThePopupStaysAboveWhateverComesToTheFront)
{
    const RaiseCase cases[] = {
        {"its owner brought forward", [](HWND owner, HWND&) { SetForegroundWindow(owner); }},
        {"another window shown",
         [](HWND, HWND& other) {
             // Created hidden, so that ShowWindow is what brings it up while the pop-up is open.
             other = CreateWindowEx(0, u"MenuOwner", u"Other", WS_POPUP, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                                    nullptr);
             ShowWindow(other, SW_SHOW);
         }},
        {"another window brought forward",
         [](HWND owner, HWND& other) {
             other = CreateWindowEx(0, u"MenuOwner", u"Other", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                    nullptr, nullptr);
             // Bringing the owner forward first puts the other window behind it, so the next call
             // really changes the order.
             SetForegroundWindow(owner);
             SetForegroundWindow(other);
         }},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        ticks = 0;
        HWND other = nullptr;
        HWND popup = nullptr;
        HWND underTap = nullptr;
        bool visible = false;
        // Raises on tick 2 and looks on tick 3: the loop runs in between and can handle whatever
        // the change of order has set off.
        onTick = [&](int tick) {
            if (tick == 2)
                c.raise(owner, other);
            if (tick == 3) {
                popup = OpenPopup();
                POINT centre = Centre(RectOf(popup));
                // Has to be read before the tap, because the tap closes the pop-up and destroys
                // its window.
                underTap = WindowFromPoint(centre);
                visible = IsWindowVisible(popup) != FALSE;
                Tap(centre);
            }
        };
        EXPECT_EQ(Track(0, POINT{60, 80}), TRUE);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(visible);
        EXPECT_EQ(underTap, popup) << "the pop-up is on top";
        Pump();
        EXPECT_EQ(commands, std::vector<WORD>{65535});
        // Left in place, this window would still cover the owner in the next case.
        if (other != nullptr)
            DestroyWindow(other);
        // SetUp does not run between cases, so the flag is cleared here for the next call to
        // Track.
        trackingReturned = false;
    }
}

TEST_F(PopupTracking, AQuitClosesThePopupAndIsPostedAgain)
{
    // The quit arrives in the nested loop, which has to end the pop-up and then pass the message
    // on. If it kept the quit to itself, the program's own loop would never hear of it.
    onTick = [](int tick) {
        if (tick == 2)
            PostQuitMessage(7);
    };
    EXPECT_EQ(Track(0, POINT{60, 80}), FALSE);
    EXPECT_EQ(OpenPopup(), nullptr);
    MSG message{};
    bool quit = false;
    // Throws away whatever precedes the quit without dispatching it, and stops when the queue is
    // empty, so a lost quit fails the assertion below.
    while (!quit && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        quit = message.message == WM_QUIT;
    ASSERT_TRUE(quit);
    // The exit code must survive the second posting unchanged.
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(PopupTracking, APopupThatWouldLeaveTheScreenIsShiftedLeftAndUp)
{
    RECT shown{};
    onTick = [&](int tick) {
        if (tick == 2) {
            shown = RectOf(OpenPopup());
            PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    };
    // On a screen of 240 by 320 this leaves 10 pixels to the right and 5 below. The pop-up is
    // moved until its edges meet the screen's, keeping its size, so its corner ends up left of 230
    // and above 315.
    Track(0, POINT{230, 315});
    EXPECT_EQ(shown.right, 240);
    EXPECT_EQ(shown.bottom, 320);
    EXPECT_LT(shown.left, 230);
    EXPECT_LT(shown.top, 315);
}

TEST_F(PopupTracking, ThePopupIsFramedWhiteAndHighlightsTheItemUnderThePen)
{
    using ce::gdi::ToPixel;
    ce::gdi::Pixel frame = 0, face = 0, underPen = 0;
    // Reads the resting colours and presses on tick 2, then looks again on tick 4. The tick
    // between gives the pop-up time to take the pen-down and repaint; the release comes last
    // because it chooses the item and closes the window.
    onTick = [&](int tick) {
        HWND popup = OpenPopup();
        RECT r = RectOf(popup);
        POINT item = Centre(r);
        auto surface = ce::windows::SurfaceOf(popup);
        if (tick == 2) {
            // The corner pixel belongs to the frame, which is 1 pixel wide, so (2, 1) already lies
            // in the item's top row, clear of its text.
            frame = surface->At(0, 0);
            face = surface->At(2, 1);
            ce::windows::PostPointerMessage(WM_LBUTTONDOWN, item);
        }
        if (tick == 4) {
            underPen = surface->At(2, 1);
            ce::windows::PostPointerMessage(WM_LBUTTONUP, item);
        }
    };
    EXPECT_EQ(Track(0, POINT{40, 40}), TRUE);
    EXPECT_EQ(frame, ToPixel(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(face, ToPixel(GetSysColor(COLOR_MENU)));
    EXPECT_EQ(underPen, ToPixel(GetSysColor(COLOR_HIGHLIGHT)));
}

// The room left of each item's text: a tick in the menu's ink for the checked
// item, blank for the others (the grayed one included).
TEST_F(PopupTracking, OnlyTheCheckedItemShowsATickInItsRoom)
{
    HMENU edit = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(110));
    ASSERT_NE(edit, nullptr);
    // Worked out from the painter's own measures, so the rooms follow the font. With an item
    // height of 20 and a separator of 5, for example, the tops would be 1, 21 and 1 + 40 + 5 = 46.
    const int itemHeight = ce::style::LineHeight(ce::style::FontOr(nullptr)) + 2 * ce::style::kMenuItemPadding;
    const auto ink = ce::gdi::ToPixel(GetSysColor(COLOR_MENUTEXT));
    struct Room {
        const char* item;
        int top;
        int inked = 0;
        // Starts inside out, so the first inked pixel replaces all four sides: a pixel at (5, 8)
        // gives 5, 8, 6, 9. Right and bottom lie one past the last inked pixel, which makes the
        // differences widths and heights.
        RECT bounds{1000, 1000, -1, -1}; // of the inked pixels
    };
    // Cut, Copy (checked), the separator, Paste; the frame is 1 pixel.
    Room rooms[] = {
        {"Cut", 1}, {"Copy", 1 + itemHeight}, {"Paste", 1 + 2 * itemHeight + ce::style::kMenuSeparatorHeight}};
    onTick = [&](int tick) {
        if (tick != 2)
            return;
        HWND popup = OpenPopup();
        auto surface = ce::windows::SurfaceOf(popup);
        for (Room& room : rooms)
            for (int y = room.top; y < room.top + itemHeight; ++y)
                for (int x = 1; x < ce::style::kMenuTextLeft; ++x)
                    if (surface->At(x, y) == ink) {
                        ++room.inked;
                        room.bounds =
                            RECT{std::min<LONG>(room.bounds.left, x), std::min<LONG>(room.bounds.top, y),
                                 std::max<LONG>(room.bounds.right, x + 1), std::max<LONG>(room.bounds.bottom, y + 1)};
                    }
        // Posted once the pixels are read; it closes the pop-up, hence the FALSE expected from the
        // call.
        PostMessage(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    // Called directly because Track would open the fixture's own menu.
    EXPECT_EQ(TrackPopupMenuEx(GetSubMenu(edit, 0), 0, 40, 40, owner, nullptr), FALSE);
    DestroyMenu(edit);
    EXPECT_EQ(rooms[0].inked, 0);
    EXPECT_EQ(rooms[2].inked, 0);
    // A tick two pixels thick, about the middle of the item, clear of the frame.
    const Room& copy = rooms[1];
    EXPECT_GT(copy.inked, 12);
    // The frame takes column 0, so at least columns 1 and 2 stay blank.
    EXPECT_GE(copy.bounds.left, 3);
    EXPECT_LE(copy.bounds.right - copy.bounds.left, 10);
    EXPECT_LE(copy.bounds.bottom - copy.bounds.top, 9);
    // The inked area must reach both above and below this row, so a tick drawn wholly in one half
    // of the item fails.
    int middle = copy.top + itemHeight / 2;
    EXPECT_LT(copy.bounds.top, middle);
    EXPECT_GT(copy.bounds.bottom, middle);
}

// Keys in an open pop-up, as a desktop user presses them: Up and Down move
// the highlight over the items that can be chosen, round the ends; Enter
// chooses the highlighted one; Escape, F10 or Alt alone close it.
using Messages = std::vector<std::pair<UINT, UINT>>; // message and key, posted as they stand

// Each key pressed and let go.
Messages Presses(std::initializer_list<UINT> keys, UINT down = WM_KEYDOWN)
{
    Messages messages;
    for (UINT key : keys) {
        messages.push_back({down, key});
        // Each release message is numbered one above its press, for WM_KEYDOWN and WM_SYSKEYDOWN
        // alike, so the same step serves both kinds.
        messages.push_back({down + 1, key});
    }
    return messages;
}

// Takes the first sequence by value, so the shared constants used on the left side are not
// changed.
Messages operator+(Messages first, const Messages& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

struct KeyCase {
    // Also becomes part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    Messages keys;
    BOOL result;
    std::vector<WORD> commands;
};

// Each KeyCase runs as a test of its own, with SetUp and TearDown around it, so no counters need
// resetting inside the test.
class PopupKeys : public PopupTracking, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PopupKeys, MoveTheHighlightChooseAndClose)
{
    const KeyCase& c = GetParam();
    HMENU keys = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(112));
    ASSERT_NE(keys, nullptr);
    // Posted as the display posts keys, which says which release is the menu key.
    onTick = [&](int tick) {
        // All the keys are posted in a single tick and handled in order. The pop-up may close
        // before the last one, and what remains is then dispatched by Pump to ordinary windows.
        if (tick == 2)
            for (auto [message, key] : c.keys)
                ce::windows::PostKeyMessage(message, key);
    };
    EXPECT_EQ(TrackPopupMenuEx(GetSubMenu(keys, 0), 0, 60, 80, owner, nullptr), c.result);
    EXPECT_FALSE(rescued) << "the keys left the pop-up open";
    EXPECT_EQ(OpenPopup(), nullptr);
    Pump();
    EXPECT_EQ(commands, c.commands);
    DestroyMenu(keys);
}

// Shift+F10 as a keyboard sends it: what opens a context menu does not
// close it, whichever key is let go first.
const Messages kShiftF10{{WM_KEYDOWN, VK_SHIFT}, {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}, {WM_KEYUP, VK_SHIFT}};
// Here F10 is released when Shift is already up. Looking at Shift only at that moment would
// mistake it for F10 alone and close the pop-up.
const Messages kShiftF10ShiftFirst{
    {WM_KEYDOWN, VK_SHIFT}, {WM_SYSKEYDOWN, VK_F10}, {WM_KEYUP, VK_SHIFT}, {WM_SYSKEYUP, VK_F10}};

// The ids trace the highlight. From none, Down goes to 301, then past the separator and the grayed
// item to 303, then to 304, and a fourth Down comes round to 301. Up from none or from 301 gives
// 304.
INSTANTIATE_TEST_SUITE_P(
    Popup, PopupKeys,
    ::testing::Values(
        KeyCase{"DownThenEnter", Presses({VK_DOWN, VK_RETURN}), TRUE, {301}},
        KeyCase{"DownPassesTheSeparatorAndTheGrayedItem", Presses({VK_DOWN, VK_DOWN, VK_RETURN}), TRUE, {303}},
        KeyCase{"UpFromNoneIsTheLast", Presses({VK_UP, VK_RETURN}), TRUE, {304}},
        KeyCase{"DownGoesRound", Presses({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}), TRUE, {301}},
        KeyCase{"UpGoesRound", Presses({VK_DOWN, VK_UP, VK_RETURN}), TRUE, {304}},
        KeyCase{"EnterWithNothingHighlightedWaits", Presses({VK_RETURN, VK_ESCAPE}), FALSE, {}},
        KeyCase{"EscapeAfterMoving", Presses({VK_DOWN, VK_ESCAPE}), FALSE, {}},
        KeyCase{"F10", Presses({VK_F10}, WM_SYSKEYDOWN), FALSE, {}},
        KeyCase{"AltAlone", Presses({VK_MENU}, WM_SYSKEYDOWN), FALSE, {}},
        KeyCase{"ShiftF10IsNoMenuKey", kShiftF10 + Presses({VK_DOWN, VK_RETURN}), TRUE, {301}},
        KeyCase{"ShiftF10LettingGoOfShiftFirstIsNoMenuKey",
                kShiftF10ShiftFirst + Presses({VK_DOWN, VK_RETURN}),
                TRUE,
                {301}}),
    [](const auto& info) { return std::string(info.param.name); });

// A window that opens menu 112 when a key or the pen asks, as a program's
// menu key or tap does.
HMENU openedMenu = nullptr;

// Blocks inside TrackPopupMenuEx while the pop-up is open, so whoever dispatched the key or tap
// waits too. Other messages go to OwnerProc, which records the commands.
LRESULT CALLBACK OpenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_KEYDOWN && wParam == VK_APPS) || message == WM_LBUTTONUP) {
        TrackPopupMenuEx(GetSubMenu(openedMenu, 0), 0, 60, 80, window, nullptr);
        return 0;
    }
    return OwnerProc(window, message, wParam, lParam);
}

TEST_F(PopupTracking, AMenuOpenedByAKeyStartsOnItsFirstItemAndOneOpenedByThePenOnNone)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = OpenerProc;
    wc.lpszClassName = u"MenuOpener";
    RegisterClass(&wc);
    HWND opener = CreateWindowEx(0, u"MenuOpener", u"Opener", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(opener, nullptr);
    openedMenu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(112));
    ASSERT_NE(openedMenu, nullptr);
    const auto highlight = ce::gdi::ToPixel(GetSysColor(COLOR_HIGHLIGHT));

    // The same keys follow both ways of opening, so a different outcome can come only from where
    // the highlight starts.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "by a key" : "by the pen");
        commands.clear();
        ticks = 0;
        ce::gdi::Pixel firstItem = 0;
        onTick = [&](int tick) {
            if (tick == 2) {
                // Just inside the first item's left edge, away from its text.
                firstItem = ce::windows::SurfaceOf(OpenPopup())->At(3, 3);
                // Enter chooses 301 if the first item is highlighted, and the Escape behind it is
                // then left over. With no highlight, Enter does nothing and Escape closes the
                // pop-up.
                PostMessage(opener, WM_KEYDOWN, VK_RETURN, 0);
                PostMessage(opener, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        };
        if (byKey)
            PostMessage(opener, WM_KEYDOWN, VK_APPS, 0);
        else
            PostMessage(opener, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        MSG message;
        // Dispatching the opening message runs the whole life of the pop-up before it returns. The
        // loop ends at the ticker's next timer message, and the timers of other windows do not
        // stop it as they would stop Pump.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) &&
               !(message.message == WM_TIMER && message.hwnd == ticker))
            DispatchMessage(&message);
        // Delivers the command if it is still waiting behind that timer message.
        Pump();
        EXPECT_EQ(firstItem == highlight, byKey);
        EXPECT_EQ(commands, byKey ? std::vector<WORD>{301} : std::vector<WORD>{})
            << "Enter chooses what is highlighted";
    }
    // Cleared before the opener is destroyed, since the function refers to this test's locals.
    onTick = nullptr;
    DestroyMenu(openedMenu);
    DestroyWindow(opener);
}

} // namespace
