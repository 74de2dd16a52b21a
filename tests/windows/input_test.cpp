#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/settable_clock.h"
#include "recorder.h"
#include "support/keyboard.h"
#include "windows/input.h"
#include "windows/key_state.h"

namespace {

// What a window made of the input it got, message by message.
std::string heard;

LRESULT CALLBACK ListeningProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto held = [] {
        return std::string(GetKeyState(VK_CONTROL) < 0 ? "+ctrl" : "") + (GetKeyState(VK_SHIFT) < 0 ? "+shift" : "");
    };
    switch (message) {
    case WM_KEYDOWN:
        if (wParam != VK_CONTROL && wParam != VK_SHIFT)
            heard += "key " + std::to_string(wParam) + held() + ";";
        return 0;
    case WM_SYSKEYDOWN:
        heard += "syskey " + std::to_string(wParam) + ";";
        return 0;
    case WM_MOUSEWHEEL:
        heard += "wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam)) + held() + " at " +
                 std::to_string(static_cast<short>(LOWORD(lParam))) + "," +
                 std::to_string(static_cast<short>(HIWORD(lParam))) + ";";
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS listening{};
        listening.lpfnWndProc = ListeningProc;
        listening.lpszClassName = u"Listening";
        RegisterClass(&listening);
        RegisterRecorder();
        heard.clear();
        ce::windows::ResetKeyState();
        top = CreateWindowEx(0, u"Listening", u"", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                             nullptr);
        // A child that leaves the wheel to DefWindowProc.
        child =
            CreateWindowEx(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        SetFocus(top);
    }
    void TearDown() override { DestroyWindow(top); }

    static void Pump()
    {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
    }

    // One press and release as a keyboard gives them.
    static void Press(UINT key)
    {
        ce::windows::PostKeyMessage(ce::windows::KeyMessageFor(key, true), key);
        ce::windows::PostKeyMessage(ce::windows::KeyMessageFor(key, false), key);
    }

    HWND top = nullptr;
    HWND child = nullptr;
};

TEST_F(Input, ModifiersReadAsHeldWhileTheChordIsHandledEvenWhenPostedInOneBatch)
{
    // Ctrl+Shift+Tab pressed and let go before the thread looks at any of it.
    ce::windows::PostKeyMessage(WM_KEYDOWN, VK_CONTROL);
    ce::windows::PostKeyMessage(WM_KEYDOWN, VK_SHIFT);
    Press(VK_TAB);
    ce::windows::PostKeyMessage(WM_KEYUP, VK_SHIFT);
    ce::windows::PostKeyMessage(WM_KEYUP, VK_CONTROL);
    Press(VK_TAB);
    Pump();
    EXPECT_EQ(heard, "key 9+ctrl+shift;key 9;");
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST_F(Input, F10AndKeysWithAltHeldAreSystemKeys)
{
    Press(VK_F10);
    ce::windows::PostKeyMessage(WM_SYSKEYDOWN, VK_MENU);
    Pump(); // Alt is down now, so the next key is a system key
    Press('H');
    ce::windows::PostKeyMessage(ce::windows::KeyMessageFor(VK_MENU, false), VK_MENU);
    Pump();
    Press('H');
    Pump();
    EXPECT_EQ(heard, "syskey 121;syskey 18;syskey 72;key 72;");
}

TEST_F(Input, TheWheelGoesToTheWindowUnderThePointAndAChildPassesItUp)
{
    // Over the child, which does not scroll: its parent hears the turn.
    ASSERT_TRUE(ce::windows::PostWheelMessage(POINT{20, 46}, -WHEEL_DELTA));
    Pump();
    auto childMessages = MessagesFor(child);
    EXPECT_EQ(std::count(childMessages.begin(), childMessages.end(), WM_MOUSEWHEEL), 1);
    EXPECT_EQ(heard, "wheel -120 at 20,46;");
    ce::windows::PostKeyMessage(WM_KEYDOWN, VK_CONTROL);
    Pump();
    heard.clear();
    ASSERT_TRUE(ce::windows::PostWheelMessage(POINT{200, 200}, 2 * WHEEL_DELTA));
    Pump();
    EXPECT_EQ(heard, "wheel 240+ctrl at 200,200;");
    EXPECT_FALSE(ce::windows::PostWheelMessage(POINT{200, 200}, 0)) << "no turn, no message";
}

// --- double taps -------------------------------------------------------------

struct DoubleTapCase {
    const char* name;
    bool classWantsThem;     // CS_DBLCLKS
    std::vector<POINT> taps; // screen points, in the taps' order; x >= 120 lands on a second window
    int waitBeforeLast;      // milliseconds past the double-tap time before the last tap; none below 0
    std::vector<UINT> downs; // what each tap's down came as
};

class DoubleTaps : public ::testing::TestWithParam<DoubleTapCase> {};

// A second pen down on the same window near the first and soon after it
// comes as WM_LBUTTONDBLCLK, to windows whose class asks for it.
TEST_P(DoubleTaps, ASecondTapNearTheFirstAndSoonIsADoubleTap)
{
    const DoubleTapCase& c = GetParam();
    RegisterRecorder();
    WNDCLASS twice{};
    twice.style = CS_DBLCLKS;
    twice.lpfnWndProc = RecordingProc;
    twice.lpszClassName = u"DoubleTapRecorder";
    RegisterClass(&twice);
    LPCWSTR className = c.classWantsThem ? u"DoubleTapRecorder" : u"Recorder";
    HWND left =
        CreateWindowEx(0, className, u"", WS_POPUP | WS_VISIBLE, 0, 26, 120, 100, nullptr, nullptr, nullptr, nullptr);
    HWND right =
        CreateWindowEx(0, className, u"", WS_POPUP | WS_VISIBLE, 120, 26, 120, 100, nullptr, nullptr, nullptr, nullptr);
    recorded.clear();
    ce::SettableClockInUse clock(std::chrono::sys_days(std::chrono::year(2027) / 1 / 1));
    for (std::size_t i = 0; i < c.taps.size(); ++i) {
        if (c.waitBeforeLast >= 0 && i + 1 == c.taps.size())
            clock->Advance(std::chrono::milliseconds(GetDoubleClickTime() + c.waitBeforeLast));
        ce::windows::PostPointerMessage(WM_LBUTTONDOWN, c.taps[i]);
        ce::windows::PostPointerMessage(WM_LBUTTONUP, c.taps[i]);
    }
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    std::vector<UINT> downs;
    for (const Recorded& r : recorded)
        if (r.message == WM_LBUTTONDOWN || r.message == WM_LBUTTONDBLCLK)
            downs.push_back(r.message);
    EXPECT_EQ(downs, c.downs);
    DestroyWindow(left);
    DestroyWindow(right);
}

constexpr UINT kDown = WM_LBUTTONDOWN;
constexpr UINT kDouble = WM_LBUTTONDBLCLK;

INSTANTIATE_TEST_SUITE_P(
    Input, DoubleTaps,
    ::testing::Values(
        DoubleTapCase{"AtThePlace", true, {{50, 60}, {50, 60}}, -1, {kDown, kDouble}},
        DoubleTapCase{"WithinFourPixels", true, {{50, 60}, {54, 56}}, -1, {kDown, kDouble}},
        DoubleTapCase{"FurtherAway", true, {{50, 60}, {55, 60}}, -1, {kDown, kDown}},
        DoubleTapCase{"AThirdTapStartsAgain", true, {{50, 60}, {50, 60}, {50, 60}}, -1, {kDown, kDouble, kDown}},
        DoubleTapCase{"AnotherWindowBetween", true, {{50, 60}, {170, 60}, {50, 60}}, -1, {kDown, kDown, kDown}},
        DoubleTapCase{"JustInTime", true, {{50, 60}, {50, 60}}, 0, {kDown, kDouble}},
        DoubleTapCase{"TooLate", true, {{50, 60}, {50, 60}}, 1, {kDown, kDown}},
        DoubleTapCase{"AClassThatDoesNotAsk", false, {{50, 60}, {50, 60}}, -1, {kDown, kDown}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the menu key and the context menu key ------------------------------------

struct SystemKeyCase {
    const char* name;
    UINT key;
    unsigned modifiers;
    std::vector<UINT> top;   // WM_SYSCOMMAND and WM_CONTEXTMENU the top-level window got
    std::vector<UINT> child; // and the child with the focus
};

class SystemKeys : public ::testing::TestWithParam<SystemKeyCase> {};

// DefWindowProc turns F10, and Alt pressed and let go alone, into
// WM_SYSCOMMAND SC_KEYMENU for the top-level window, and Shift+F10 into
// WM_CONTEXTMENU for the focus, which passes it to its parent.
TEST_P(SystemKeys, BecomeTheMenuKeyOrTheContextMenu)
{
    const SystemKeyCase& c = GetParam();
    RegisterRecorder();
    ce::windows::ResetKeyState();
    HWND top =
        CreateWindowEx(0, u"Recorder", u"", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    HWND child =
        CreateWindowEx(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr, nullptr);
    SetFocus(child);
    recorded.clear();
    testing_support::PressKey(c.key, c.modifiers);
    auto heard = [](HWND window) {
        std::vector<UINT> messages;
        for (const Recorded& r : recorded)
            if (r.window == window && (r.message == WM_SYSCOMMAND || r.message == WM_CONTEXTMENU)) {
                messages.push_back(r.message);
                if (r.message == WM_SYSCOMMAND) {
                    EXPECT_EQ(r.wParam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
                }
            }
        return messages;
    };
    EXPECT_EQ(heard(top), c.top);
    EXPECT_EQ(heard(child), c.child);
    DestroyWindow(top);
}

using testing_support::kAlt;
using testing_support::kShift;

INSTANTIATE_TEST_SUITE_P(Input, SystemKeys,
                         ::testing::Values(SystemKeyCase{"F10", VK_F10, 0, {WM_SYSCOMMAND}, {}},
                                           SystemKeyCase{"AltAlone", VK_MENU, 0, {WM_SYSCOMMAND}, {}},
                                           SystemKeyCase{"AltWithALetter", 'H', kAlt, {}, {}},
                                           SystemKeyCase{
                                               "ShiftF10", VK_F10, kShift, {WM_CONTEXTMENU}, {WM_CONTEXTMENU}},
                                           SystemKeyCase{"AnOrdinaryKey", 'H', 0, {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the menu key among other input ------------------------------------------

// One thing the display reports, in the order it reports it.
struct Report {
    enum Kind {
        Down,        // a key pressed
        Held,        // a key down that was down already (a repeat, or held when the keyboard came)
        Up,          // a key let go
        Tap,         // the left button, the pen, down and up
        OtherButton, // a button that is not the pen, or the desktop taking the pointer
        UnnamedKey,  // a key the handheld has no name for
        Focus,       // the keyboard's focus left or came
    } kind;
    UINT key = 0;
};

struct MenuKeyCase {
    const char* name;
    std::vector<Report> reports;
    int menus;        // WM_SYSCOMMAND SC_KEYMENU the window got
    int contextMenus; // WM_CONTEXTMENU
};

class MenuKeyChords : public ::testing::TestWithParam<MenuKeyCase> {};

// Alt, or F10, opens the menu bar only when pressed and let go with nothing
// in between: the desktop's own chords (Alt+Tab, Alt+F4, Alt with a click
// or a drag) reach the program as Alt with a focus change or a button in
// between, or as Alt already held when the keyboard comes. Shift+F10 is the
// context menu on its press, whichever key is let go first.
TEST_P(MenuKeyChords, OpenTheMenuOnlyForAKeyAlone)
{
    using ce::windows::OtherInput;
    const MenuKeyCase& c = GetParam();
    RegisterRecorder();
    ce::windows::ResetKeyState();
    HWND top =
        CreateWindowEx(0, u"Recorder", u"", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    SetFocus(top);
    recorded.clear();
    // All posted before any is handled, as a display's batch of events is.
    for (const Report& report : c.reports) {
        switch (report.kind) {
        case Report::Down:
        case Report::Held:
            ce::windows::PostKeyMessage(ce::windows::KeyMessageFor(report.key, true), report.key,
                                        report.kind == Report::Held ? ce::windows::kKeyWasDown : 0);
            break;
        case Report::Up:
            ce::windows::PostKeyMessage(ce::windows::KeyMessageFor(report.key, false), report.key);
            break;
        case Report::Tap:
            ce::windows::PostPointerMessage(WM_LBUTTONDOWN, POINT{100, 100});
            ce::windows::PostPointerMessage(WM_LBUTTONUP, POINT{100, 100});
            break;
        case Report::OtherButton:
            ce::windows::NoteOtherInput(OtherInput::Button);
            break;
        case Report::UnnamedKey:
            ce::windows::NoteOtherInput(OtherInput::UnnamedKey);
            break;
        case Report::Focus:
            ce::windows::NoteOtherInput(OtherInput::FocusChange);
            break;
        }
    }
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    int menus = 0;
    int contextMenus = 0;
    for (const Recorded& r : recorded) {
        if (r.window == top && r.message == WM_SYSCOMMAND && (r.wParam & 0xFFF0) == SC_KEYMENU)
            ++menus;
        if (r.window == top && r.message == WM_CONTEXTMENU)
            ++contextMenus;
    }
    EXPECT_EQ(menus, c.menus);
    EXPECT_EQ(contextMenus, c.contextMenus);
    DestroyWindow(top);
}

constexpr Report Down(UINT key)
{
    return {Report::Down, key};
}
constexpr Report Held(UINT key)
{
    return {Report::Held, key};
}
constexpr Report Up(UINT key)
{
    return {Report::Up, key};
}
constexpr Report kTap{Report::Tap};
constexpr Report kOtherButton{Report::OtherButton};
constexpr Report kUnnamedKey{Report::UnnamedKey};
constexpr Report kFocus{Report::Focus};

INSTANTIATE_TEST_SUITE_P(
    Input, MenuKeyChords,
    ::testing::Values(
        MenuKeyCase{"LoneAlt", {Down(VK_MENU), Up(VK_MENU)}, 1, 0},
        MenuKeyCase{"LoneF10", {Down(VK_F10), Up(VK_F10)}, 1, 0},
        MenuKeyCase{"AltHeldLongRepeats", {Down(VK_MENU), Held(VK_MENU), Held(VK_MENU), Up(VK_MENU)}, 1, 0},
        // The window manager takes F4 and the keyboard with it; the window closes.
        MenuKeyCase{"AltF4", {Down(VK_MENU), kFocus, Up(VK_MENU)}, 0, 0},
        // The window that has the keyboard next hears Alt as held already.
        MenuKeyCase{"AltStillHeldWhenTheKeyboardComes", {kFocus, Held(VK_MENU), Up(VK_MENU)}, 0, 0},
        // Alt down, the focus goes to another program, Alt up.
        MenuKeyCase{"AltTab", {Down(VK_MENU), kFocus, Up(VK_MENU)}, 0, 0},
        MenuKeyCase{"AltClick", {Down(VK_MENU), kTap, Up(VK_MENU)}, 0, 0},
        MenuKeyCase{"AltWithTheRightButton", {Down(VK_MENU), kOtherButton, Up(VK_MENU)}, 0, 0},
        // The window manager takes the pointer, then the keyboard, to move the window.
        MenuKeyCase{"AltDrag", {Down(VK_MENU), kOtherButton, kFocus, kFocus, Up(VK_MENU)}, 0, 0},
        MenuKeyCase{"AltThenALetter", {Down(VK_MENU), Down('H'), Up('H'), Up(VK_MENU)}, 0, 0},
        MenuKeyCase{"AltThenAKeyWithNoName", {Down(VK_MENU), kUnnamedKey, Up(VK_MENU)}, 0, 0},
        MenuKeyCase{"AltWhileCtrlIsHeld", {Down(VK_CONTROL), Down(VK_MENU), Up(VK_MENU), Up(VK_CONTROL)}, 0, 0},
        MenuKeyCase{"F10ThenShift", {Down(VK_F10), Down(VK_SHIFT), Up(VK_SHIFT), Up(VK_F10)}, 0, 0},
        MenuKeyCase{
            "ALoneAltAfterAChordStillWorks", {Down(VK_MENU), kFocus, Up(VK_MENU), Down(VK_MENU), Up(VK_MENU)}, 1, 0},
        MenuKeyCase{"ShiftF10LettingGoOfF10First", {Down(VK_SHIFT), Down(VK_F10), Up(VK_F10), Up(VK_SHIFT)}, 0, 1},
        MenuKeyCase{"ShiftF10LettingGoOfShiftFirst", {Down(VK_SHIFT), Down(VK_F10), Up(VK_SHIFT), Up(VK_F10)}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the keys that went before decide; a caller cannot claim the mark.
TEST_F(Input, AMenuKeyMarkFromTheCallerIsNotTaken)
{
    HWND window =
        CreateWindowEx(0, u"Recorder", u"", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    SetFocus(window);
    recorded.clear();
    ce::windows::PostKeyMessage(WM_SYSKEYUP, VK_MENU, ce::windows::kMenuKeyRelease);
    Pump();
    auto messages = MessagesFor(window);
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_SYSKEYUP), messages.end());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), WM_SYSCOMMAND), messages.end());
    DestroyWindow(window);
}

TEST_F(Input, TheCloseCommandClosesTheWindow)
{
    HWND window =
        CreateWindowEx(0, u"Recorder", u"", WS_POPUP | WS_VISIBLE, 0, 26, 50, 50, nullptr, nullptr, nullptr, nullptr);
    SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(window)) << "WM_CLOSE, whose default destroys it";
}

} // namespace
