#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "recorder.h"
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

} // namespace
