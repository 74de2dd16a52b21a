/*
 * Checks the window queries against windows made with the ordinary Win32 calls, at three stages:
 * alive, inside WM_DESTROY and gone. A live window answers with its real data and a destroyed one
 * with empty values. The last test follows the stacking order and the foreground window as windows
 * are raised and destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "recorder.h"
#include "windows/window_queries.h"

namespace {

using namespace ce::windows;

bool Listed(HWND window)
{
    // Fetched anew on each call, so the answer fits the moment of asking.
    auto tops = TopLevelWindowHandles();
    return std::find(tops.begin(), tops.end(), window) != tops.end();
}

class WindowQueries : public ::testing::Test {
protected:
    void SetUp() override { RegisterRecorder(); }
};

TEST_F(WindowQueries, AnswerForALiveWindowAndAsGoneOnceItWent)
{
    HWND owner = CreateWindowEx(0, u"Recorder", u"Owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // For a pop-up the parent argument names its owner; for the WS_CHILD window below the same
    // argument names its parent, and the menu argument its id.
    HWND owned = CreateWindowEx(WS_EX_TOPMOST, u"Recorder", u"Owned", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner,
                                nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, u"Recorder", u"", WS_CHILD, 0, 0, 5, 5, owner, (HMENU)3, nullptr, nullptr);
    ASSERT_TRUE(owner && owned && child);

    EXPECT_FALSE(IsDestroyed(owner));
    EXPECT_EQ(Style(owned), DWORD{WS_POPUP | WS_VISIBLE});
    EXPECT_EQ(ExStyle(owned) & WS_EX_TOPMOST, DWORD{WS_EX_TOPMOST});
    EXPECT_EQ(ClassName(child), u"Recorder");
    EXPECT_EQ(Owner(owned), owner);
    EXPECT_EQ(Owner(child), nullptr) << "a child has a parent, not an owner";
    EXPECT_EQ(StoredText(owned), u"Owned");
    EXPECT_EQ(Children(owner), std::vector<HWND>{child});
    EXPECT_NE(QueueOf(owner), nullptr);
    EXPECT_FALSE(IsMinimized(owner));
    auto tops = TopLevelWindowHandles();
    EXPECT_TRUE(Listed(owner) && Listed(owned));
    EXPECT_FALSE(Listed(child)) << "children are not top-level";
    EXPECT_EQ(tops.front(), owned) << "a WS_EX_TOPMOST window stands above the others";

    // Only the owner is destroyed by name; the owned pop-up and the child have to go with it.
    ASSERT_TRUE(DestroyWindow(owner));
    for (HWND gone : {owner, owned, child}) {
        EXPECT_TRUE(IsDestroyed(gone));
        EXPECT_EQ(Style(gone), 0u);
        EXPECT_EQ(ClassName(gone), u"");
        EXPECT_EQ(StoredText(gone), u"");
        EXPECT_TRUE(Children(gone).empty());
        EXPECT_EQ(QueueOf(gone), nullptr);
        EXPECT_FALSE(Listed(gone));
    }
}

// While its WM_DESTROY runs, a window is already on its way out: its queue is
// no longer handed out, though its record still answers.
struct SeenAtDestroy {
    // The defaults are the opposite of what the test expects, so a WM_DESTROY that never came
    // would fail all three checks.
    bool destroyed = false;
    bool queue = true;
    DWORD style = 0;
};
SeenAtDestroy seen;

LRESULT CALLBACK NotingDestroyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The queries have to run inside the message: after DestroyWindow has returned, the style
    // reads 0.
    if (message == WM_DESTROY)
        seen = SeenAtDestroy{IsDestroyed(window), QueueOf(window) != nullptr, Style(window)};
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WindowQueries, AWindowBeingDestroyedIsOnItsWayOut)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = NotingDestroyProc;
    wc.lpszClassName = u"NotingDestroy";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, u"NotingDestroy", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    seen = SeenAtDestroy{};
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(seen.destroyed);
    EXPECT_FALSE(seen.queue);
    EXPECT_EQ(seen.style, DWORD{WS_POPUP});
}

// The front is the window last raised, and it passes to the next window that
// can be active when it goes.
TEST_F(WindowQueries, TheFrontIsTheRaisedWindowAndPassesOnWhenItGoes)
{
    HWND back = CreateWindowEx(0, u"Recorder", u"Back", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    HWND front = CreateWindowEx(0, u"Recorder", u"Front", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    // WS_EX_TOPMOST matters for the order checks, WS_EX_NOACTIVATE for who becomes the front once
    // the front window is gone.
    HWND bar = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"Recorder", u"Bar", WS_POPUP | WS_VISIBLE, 0, 0, 10,
                              10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back && front && bar);
    ASSERT_TRUE(SetForegroundWindow(back));
    ASSERT_TRUE(SetForegroundWindow(front));
    EXPECT_EQ(GetForegroundWindow(), front);
    auto tops = TopLevelWindowHandles();
    // Position counted from the top of the stack, so a smaller number lies higher; a window that
    // is not listed gets the list's size.
    auto at = [&tops](HWND window) { return std::find(tops.begin(), tops.end(), window) - tops.begin(); };
    EXPECT_LT(at(bar), at(front)) << "the topmost band stays above whatever is raised";
    EXPECT_LT(at(front), at(back));

    // The bar is now the highest window left, so picking simply the topmost one would give the
    // wrong front.
    ASSERT_TRUE(DestroyWindow(front));
    EXPECT_EQ(GetForegroundWindow(), back) << "not the bar, which takes no activation";
    DestroyWindow(back);
    DestroyWindow(bar);
}

} // namespace
