/*
 * Checks the life of windows in the tree and the data kept with them: handles, owners, titles,
 * coordinates, visibility, activation, extra bytes and styles. Most tests create windows through
 * the Win32 calls and compare return values or the messages a window procedure noted. Two go to
 * the window manager directly and work from a second thread, since a thread looks up its own
 * windows by a shortcut that must not outlive a change made elsewhere. The notes live in globals
 * that the procedures append to, so a test clears them just before the call it wants to observe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "recorder.h"
#include "windows/input.h"
#include "windows/window_manager.h"

namespace {

class WindowTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterRecorder();
        recorded.clear();
    }
};

TEST_F(WindowTree, DestroyReachesEveryDescendantAndStaleHandlesAreRefused)
{
    HWND top = CreateWindowEx(0, u"Recorder", u"Top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, u"Recorder", u"", WS_CHILD, 0, 0, 10, 10, top, (HMENU)7, nullptr, nullptr);
    HWND grandchild = CreateWindowEx(0, u"Recorder", u"", WS_CHILD, 0, 0, 5, 5, child, (HMENU)8, nullptr, nullptr);
    ASSERT_TRUE(top && child && grandchild);
    EXPECT_EQ(GetDlgItem(top, 7), child);
    EXPECT_EQ(GetDlgItem(top, 8), nullptr) << "only direct children are dialog items";
    EXPECT_TRUE(IsChild(top, grandchild));

    // Drops what creation recorded, so the list below holds only the destruction.
    recorded.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<HWND> destroyed;
    for (const Recorded& r : recorded)
        if (r.message == WM_DESTROY)
            destroyed.push_back(r.window);
    // WM_DESTROY goes from the top down: a parent hears of it before its children do.
    EXPECT_EQ(destroyed, (std::vector<HWND>{top, child, grandchild}));
    for (HWND stale : {top, child, grandchild}) {
        EXPECT_FALSE(IsWindow(stale));
        EXPECT_FALSE(SetWindowText(stale, u"x"));
        // A length of 0 is what a refused send returns; for the top window, a handle that still
        // worked would give 3.
        EXPECT_EQ(SendMessage(stale, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(DestroyWindow(stale));
    }
    // A new window in the same slot does not answer to the old handle.
    HWND reused = CreateWindowEx(0, u"Recorder", u"New", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(reused, top);
    EXPECT_FALSE(IsWindow(top));
    DestroyWindow(reused);
    // Forged handles are refused too.
    for (std::uintptr_t forged : {std::uintptr_t{0x12345678}, std::uintptr_t{0xFFFF}, std::uintptr_t{0x10}})
        EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(forged)));
}

// A thread finds its own windows without the manager's lock; a window that
// goes away on another thread must not stay found through that shortcut.
TEST_F(WindowTree, WindowRemovedOnAnotherThreadIsNotFoundAnyMore)
{
    auto& manager = ce::windows::WindowManager::Instance();
    ce::windows::WindowIdentity identity;
    // Marks the window as this thread's own, which is what makes the lookup without the lock apply
    // to it.
    identity.thread = std::this_thread::get_id();
    auto window = std::make_shared<ce::windows::Window>(identity);
    HWND handle = manager.Add(window);
    ASSERT_NE(handle, nullptr);
    // Several lookups in a row, so that the shortcut has been used before the window is removed.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(manager.Find(handle), window);

    // The join puts the removal before the next lookup, so finding the window there could not be
    // put down to timing.
    std::thread([&] { manager.Remove(handle); }).join();
    EXPECT_EQ(manager.Find(handle), nullptr);
    // The one reference left is the local variable; a shortcut that kept its own would make it 2
    // and keep the window alive.
    EXPECT_EQ(window.use_count(), 1) << "nothing holds a removed window of this thread";
}

TEST_F(WindowTree, OwnedWindowsGoWithTheirOwner)
{
    HWND owner = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The parent argument becomes the owner here, as the window is a pop-up and not a child.
    HWND owned = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    HWND unrelated = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_TRUE(IsWindow(unrelated));
    DestroyWindow(unrelated);
}

TEST_F(WindowTree, TextIsCutToTheBufferAndFoundByTitle)
{
    HWND top = CreateWindowEx(0, u"Recorder", u"Quorvik Tallyport", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
    EXPECT_EQ(FindWindow(nullptr, u"Quorvik Tallyport"), top);
    // The title has to match as a whole; a leading part is not enough.
    EXPECT_EQ(FindWindow(nullptr, u"Quorvik"), nullptr);
    EXPECT_EQ(FindWindow(u"Recorder", u"Quorvik Tallyport"), top);
    // Class and title must both fit, while a null class, as above, fits any.
    EXPECT_EQ(FindWindow(u"Other", u"Quorvik Tallyport"), nullptr);

    EXPECT_EQ(GetWindowTextLength(top), 17);
    WCHAR text[8];
    // The buffer size counts the terminator, so 8 leaves room for 7 of the 17 characters, and the
    // return value leaves the terminator out.
    EXPECT_EQ(GetWindowText(top, text, 8), 7);
    EXPECT_EQ(std::u16string(text), u"Quorvik");
    EXPECT_TRUE(SetWindowText(top, u""));
    EXPECT_EQ(GetWindowTextLength(top), 0);
    EXPECT_EQ(FindWindow(nullptr, u"Quorvik Tallyport"), nullptr);
    DestroyWindow(top);
}

TEST_F(WindowTree, PointsMapThroughParentsAndBorders)
{
    HWND top = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 10, 20, 200, 200, nullptr, nullptr, nullptr, nullptr);
    // The border is one pixel wide on each side, so a window of 100 by 50 keeps a client area of
    // 98 by 48.
    HWND list =
        CreateWindowEx(0, u"Recorder", u"", WS_CHILD | WS_BORDER, 5, 30, 100, 50, top, (HMENU)1, nullptr, nullptr);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 98);
    EXPECT_EQ(client.bottom, 48);
    POINT p{0, 0};
    ClientToScreen(list, &p);
    // The parent's position, the child's place in it and the child's border add up: 10 + 5 + 1 =
    // 16 across and 20 + 30 + 1 = 51 down.
    EXPECT_EQ(p.x, 10 + 5 + 1);
    EXPECT_EQ(p.y, 20 + 30 + 1);
    ScreenToClient(list, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    POINT q{0, 0};
    // Mapping to the parent leaves out where the parent stands on the screen: 5 + 1 = 6 and 30 + 1
    // = 31.
    MapWindowPoints(list, top, &q, 1);
    EXPECT_EQ(q.x, 6);
    EXPECT_EQ(q.y, 31);
    DestroyWindow(top);
}

TEST_F(WindowTree, ShowWindowTracksVisibilityAndMinimizingSendsSize)
{
    HWND top = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND child =
        CreateWindowEx(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top, (HMENU)1, nullptr, nullptr);
    EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window is not visible";
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded:
    // FALSE for the hidden top window, TRUE for the child below.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    recorded.clear();
    ShowWindow(top, SW_MINIMIZE);
    bool minimized = false;
    for (const Recorded& r : recorded)
        minimized |= r.window == top && r.message == WM_SIZE && r.wParam == SIZE_MINIMIZED;
    EXPECT_TRUE(minimized);
    DestroyWindow(top);
}

TEST_F(WindowTree, APenDownBringsItsTopLevelWindowForwardUnlessItNeverActivates)
{
    // The windows share out a screen area of 240 by 320: this one takes the rows from 26 to 293,
    // the bar those from 294 on, and the front window covers x 20 to 119 and y 100 to 159 of this
    // one. The inner child starts at (30, 110) on the screen, so a tap at (35, 115) hits it.
    HWND back = CreateWindowEx(0, u"Recorder", u"Back", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                               nullptr, nullptr);
    HWND bar = CreateWindowEx(WS_EX_NOACTIVATE, u"Recorder", u"Bar", WS_POPUP | WS_VISIBLE, 0, 294, 240, 26, nullptr,
                              nullptr, nullptr, nullptr);
    HWND front = CreateWindowEx(0, u"Recorder", u"Front", WS_POPUP | WS_VISIBLE, 20, 100, 100, 60, nullptr, nullptr,
                                nullptr, nullptr);
    HWND inner =
        CreateWindowEx(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, front, (HMENU)1, nullptr, nullptr);
    ASSERT_TRUE(SetForegroundWindow(front));

    const struct {
        POINT at;
        HWND foreground;
    } taps[] = {
        {{5, 50}, back},     // only the window behind lies here
        {{35, 115}, front},  // a child brings its top-level window
        {{100, 300}, front}, // the bar never activates
    };
    for (const auto& tap : taps) {
        // The first tap leaves the back window in the foreground, so the rows that expect the
        // front window raise it again; the tap on the bar must then leave it there.
        if (tap.foreground == front)
            SetForegroundWindow(front);
        // Cleared after any raising, so a WM_ACTIVATE found below can only come from the tap.
        recorded.clear();
        EXPECT_TRUE(ce::windows::PostPointerMessage(WM_LBUTTONDOWN, tap.at));
        EXPECT_EQ(GetForegroundWindow(), tap.foreground) << tap.at.x << "," << tap.at.y;
        if (tap.foreground == back) {
            auto messages = MessagesFor(back);
            EXPECT_NE(std::find(messages.begin(), messages.end(), static_cast<UINT>(WM_ACTIVATE)), messages.end());
        }
    }
    (void)inner;
    DestroyWindow(front);
    DestroyWindow(bar);
    DestroyWindow(back);
}

} // namespace

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// A window of a class of its own that asks for `bytes` extra bytes.
HWND MakeWindowWithExtraBytes(const char16_t* className, int bytes)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    // The room for extra bytes is fixed when the class is registered and is the same for its
    // windows, which is why each size needs a class name of its own.
    wc.cbWndExtra = bytes;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    return CreateWindowEx(0, className, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A thread reads its own windows' extra bytes and procedures without the
// manager's lock: what another thread writes, or a window another thread
// destroys, must show at once all the same.
TEST(WindowExtraBytes, WritesAndDestructionOnAnotherThreadShowAtOnce)
{
    HWND window = MakeWindowWithExtraBytes(u"ExtraBytesShared", 8);
    ASSERT_NE(window, nullptr);
    // This thread has read the slot once before the other one writes, so a remembered value would
    // show as 0 instead of 42.
    EXPECT_EQ(GetWindowLongPtr(window, 4), 0);

    std::thread([&] { SetWindowLongPtr(window, 4, 42); }).join();
    EXPECT_EQ(GetWindowLongPtr(window, 4), 42);

    // Goes through the manager because Win32 lets only the creating thread call DestroyWindow on a
    // window.
    std::thread([&] { ce::windows::WindowManager::Instance().Remove(window); }).join();
    // Zero is also a valid slot value, so only the last error tells a missing window from an empty
    // slot; it is reset first so that an older error cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtr(window, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_EQ(SendMessage(window, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    UnregisterClass(u"ExtraBytesShared", nullptr);
}

// The class's extra bytes: pointer-wide slots at every fourth index, zero at
// creation, and refused outside the room the class asked for.
TEST(WindowExtraBytes, SlotsHoldPointersApartAndRefuseIndexesOutsideTheClass)
{
    HWND window = MakeWindowWithExtraBytes(u"ExtraBytes16", 16);
    ASSERT_NE(window, nullptr);

    // Wider than 32 bits, so a slot that cut pointers down would return a different value.
    const LONG_PTR pointer = static_cast<LONG_PTR>(0x1122334455667788LL);
    EXPECT_EQ(GetWindowLongPtr(window, 0), 0) << "extra bytes start cleared";
    EXPECT_EQ(SetWindowLongPtr(window, 0, pointer), 0);
    // The index steps by four while each slot holds a whole pointer, so 16 bytes give the slots 0,
    // 4, 8 and 12. Were the index a plain byte offset, this 5 would overwrite the upper half of
    // the 64-bit value at 0.
    EXPECT_EQ(SetWindowLongPtr(window, 4, 5), 0);
    EXPECT_EQ(SetWindowLongPtr(window, 12, pointer + 1), 0);
    EXPECT_EQ(GetWindowLongPtr(window, 0), pointer) << "the slot at 4 does not overlap the one at 0";
    // The narrower call reaches the same slot as the pointer-wide one that wrote it.
    EXPECT_EQ(GetWindowLong(window, 4), 5);
    EXPECT_EQ(GetWindowLongPtr(window, 12), pointer + 1);
    EXPECT_EQ(SetWindowLong(window, 4, 6), 5) << "the previous value comes back";

    // 2 falls between two slots, 16 is the first index past the room, and 100 lies far outside.
    for (int index : {2, 16, 100}) {
        // A fresh slot also returns 0 as its previous value, so the refusal shows in the last
        // error alone.
        SetLastError(0);
        EXPECT_EQ(SetWindowLongPtr(window, index, 1), 0) << index;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << index;
        EXPECT_EQ(GetWindowLongPtr(window, index), 0) << index;
    }
    DestroyWindow(window);

    RegisterRecorder(); // a class without extra bytes
    HWND plain = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetLastError(0);
    // With no extra bytes in the class, even index 0 is out of range.
    EXPECT_EQ(SetWindowLongPtr(plain, 0, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    DestroyWindow(plain);
}

// What a window heard of its style changes, and a bit it refuses to take.
struct StyleNote {
    UINT message;
    // GWL_STYLE or GWL_EXSTYLE, as passed in wParam.
    WPARAM which;
    DWORD before;
    DWORD after;
};
std::vector<StyleNote> styleNotes;
constexpr DWORD kRefusedStyle = WS_TABSTOP;

// Notes each style message and then, for WM_STYLECHANGING, strikes the refused bit out of the
// structure the sender reads back. The note is taken first, so it holds the style that was asked
// for, not the one that gets stored.
LRESULT CALLBACK StyleWatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_STYLECHANGING || message == WM_STYLECHANGED) {
        auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
        styleNotes.push_back({message, wParam, change->styleOld, change->styleNew});
        // Extended styles are left alone, since the same bit has another meaning there.
        if (message == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_STYLE))
            change->styleNew &= ~kRefusedStyle;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(WindowStyle, ChangesAreAnnouncedBeforeAndAfterAndTheWindowMayAlterThem)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = StyleWatcherProc;
    wc.lpszClassName = u"StyleWatcher";
    RegisterClass(&wc);
    struct Case {
        const char* name;
        int index;
        DWORD wanted;
        DWORD stored; // what the window holds afterwards
        bool changed; // whether WM_STYLECHANGED follows
    };
    // A refusal can undo the whole change: WS_POPUP with the refused bit shrinks back to WS_POPUP,
    // the style the window already had, so no WM_STYLECHANGED follows. With WS_BORDER beside it a
    // difference remains, and the message is sent.
    const Case cases[] = {
        {"a new style", GWL_STYLE, WS_POPUP | WS_BORDER, WS_POPUP | WS_BORDER, true},
        {"a new extended style", GWL_EXSTYLE, WS_EX_NOACTIVATE, WS_EX_NOACTIVATE, true},
        {"the same style", GWL_STYLE, WS_POPUP, WS_POPUP, false},
        {"a bit the window refuses", GWL_STYLE, WS_POPUP | kRefusedStyle, WS_POPUP, false},
        {"a refused bit beside a taken one", GWL_STYLE, WS_POPUP | WS_BORDER | kRefusedStyle, WS_POPUP | WS_BORDER,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window =
            CreateWindowEx(0, u"StyleWatcher", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Each case has a fresh window created with WS_POPUP and no extended style, so the old
        // value is known.
        const DWORD old = c.index == GWL_STYLE ? WS_POPUP : 0;
        // Drops anything noted during creation.
        styleNotes.clear();
        EXPECT_EQ(static_cast<DWORD>(SetWindowLong(window, c.index, static_cast<LONG>(c.wanted))), old)
            << "the previous style comes back";
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(window, c.index)), c.stored);
        // WM_STYLECHANGING comes even when the style stays the same, and it carries the wanted
        // value; WM_STYLECHANGED carries the one stored.
        std::vector<StyleNote> expected{{WM_STYLECHANGING, static_cast<WPARAM>(c.index), old, c.wanted}};
        if (c.changed)
            expected.push_back({WM_STYLECHANGED, static_cast<WPARAM>(c.index), old, c.stored});
        // Must stop the test on a mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(styleNotes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(styleNotes[i].message, expected[i].message) << i;
            EXPECT_EQ(styleNotes[i].which, expected[i].which) << i;
            EXPECT_EQ(styleNotes[i].before, expected[i].before) << i;
            EXPECT_EQ(styleNotes[i].after, expected[i].after) << i;
        }
        DestroyWindow(window);
    }
}

} // namespace
