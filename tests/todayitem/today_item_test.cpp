// The item library in this process, under a stand-in Today window whose
// background differs at every pixel: its entry, its cache messages and its
// background capture across moves.
#include <array>
#include <filesystem>

#include <gtest/gtest.h>
#include <todaycmn.h>
#include <windows.h>

#include "drawing/gdi_platform.h"
#include "support/device_root.h"

namespace {

namespace fs = std::filesystem;

// Red carries x and green carries y, so a pixel read back tells which place it was captured from.
// RGB keeps the low byte of each, so colours are distinct only for coordinates below 256; the
// tests read no further than 235 across and 140 down.
COLORREF BackgroundAt(int x, int y)
{
    return RGB(x, y, 128);
}

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TODAYM_GETCOLOR:
        return RGB(255, 0, 0);
    // Claims the erase as done, so no default brush fill comes before the pattern.
    case WM_ERASEBKGND:
        return 1;
    // BeginPaint and EndPaint validate the update region; without them WM_PAINT would keep coming
    // and the loop in Pump would not run dry.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        for (int y = paint.rcPaint.top; y < paint.rcPaint.bottom; ++y)
            for (int x = paint.rcPaint.left; x < paint.rcPaint.right; ++x)
                SetPixel(dc, x, y, BackgroundAt(x, y));
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Drains this thread's queue, so sent-for repaints have happened by the time a test looks. Later
// rounds pick up whatever arrives after the queue was first found empty.
void Pump()
{
    MSG message;
    for (int round = 0; round < 5; ++round)
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            // PM_REMOVE has already taken the timer message off the queue, so skipping it drops
            // that tick for good.
            if (message.message == WM_TIMER)
                continue; // no rotation here: only what the test asks for
            DispatchMessage(&message);
        }
}

class TodayItemInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root.path() / "Windows");
        // The library is taken from the folder of the running test binary and has to be in the
        // device's Windows folder before LoadLibrary names it by its device path.
        fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "Tallyport.dll",
                      root.path() / "Windows" / "Tallyport.dll");
        module = LoadLibrary(u"\\Windows\\Tallyport.dll");
        ASSERT_NE(module, nullptr);
        // The entry is looked up by ordinal, which GetProcAddress expects in the low word of the
        // name pointer.
        initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(
            GetProcAddress(module, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(ORDINAL_INITIALIZEITEM))));
        ASSERT_NE(initialize, nullptr);
        WNDCLASS standIn{};
        standIn.lpfnWndProc = StandInProc;
        standIn.lpszClassName = u"StandInToday";
        RegisterClass(&standIn);
        today = CreateWindowEx(0, u"StandInToday", u"Today", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(today, nullptr);
        Pump();
        record.fEnabled = TRUE;
        record.hinstDLL = module;
    }
    // Runs even when an ASSERT in SetUp stopped half way, hence the null checks. The order
    // matters: windows go first, since a class with a living window cannot be unregistered, then
    // the classes, and the library last because its window code must stay loaded until then.
    void TearDown() override
    {
        if (item != nullptr)
            DestroyWindow(item);
        if (today != nullptr)
            DestroyWindow(today);
        Pump();
        // Each test loads the library from its own device; a class left
        // behind would send the next copy's windows to this one's code.
        UnregisterClass(u"Tallyport", module);
        UnregisterClass(u"StandInToday", nullptr);
        if (module != nullptr)
            FreeLibrary(module);
    }
    // Overwrites item on each call, so a test that starts twice must keep the first handle and
    // destroy that window itself.
    HWND Start()
    {
        item = initialize(&record, today);
        Pump();
        return item;
    }
    COLORREF ItemPixel(int x, int y)
    {
        HDC dc = GetDC(item);
        COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(item, dc);
        return pixel;
    }
    // Coordinates are relative to the Today window, and the size is always 240 x 23. Pumping lets
    // the repaint finish before pixels or objects are checked.
    void Move(int x, int y)
    {
        MoveWindow(item, x, y, 240, 23, TRUE);
        Pump();
    }

    testing_support::TempDeviceRoot root;
    HMODULE module = nullptr;
    PFNCUSTOMINITIALIZEITEM initialize = nullptr;
    HWND today = nullptr;
    HWND item = nullptr;
    TODAYLISTITEM record{};
};

TEST_F(TodayItemInProcess, DisabledItemMakesNoWindowAndRegistersNothing)
{
    record.fEnabled = FALSE;
    EXPECT_EQ(Start(), nullptr);
    WNDCLASS found;
    EXPECT_FALSE(GetClassInfo(module, u"Tallyport", &found));
    EXPECT_EQ(GetWindow(today, GW_CHILD), nullptr);
}

TEST_F(TodayItemInProcess, RefreshQueryFillsOnlyAnEmptyHeight)
{
    ASSERT_NE(Start(), nullptr);
    Move(0, 40);
    struct Case {
        DWORD cyp;
        LRESULT answer;
        DWORD after;
    };
    // Zero is filled with 23 and answered 1; 23 and 40 are left alone and answered 0, so a height
    // that differs from the item's own is still kept.
    for (Case c : {Case{0, 1, 23}, Case{23, 0, 23}, Case{40, 0, 40}}) {
        record.cyp = c.cyp;
        EXPECT_EQ(SendMessage(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&record), 0), c.answer)
            << c.cyp;
        EXPECT_EQ(record.cyp, c.after) << c.cyp;
    }
    // The cache-clear asks for a whole repaint and answers 0.
    EXPECT_EQ(SendMessage(item, WM_TODAYCUSTOM_CLEARCACHE, 0, 0), 0);
    // Nothing is pumped after the cache-clear, so its update region is still pending here; the
    // pump in Move had already dealt with earlier ones.
    RECT update;
    EXPECT_TRUE(GetUpdateRect(item, &update, FALSE));
    EXPECT_EQ((std::array{update.left, update.top, update.right, update.bottom}), (std::array<LONG, 4>{0, 0, 240, 23}));
}

TEST_F(TodayItemInProcess, EachVerticalMoveRecapturesKeepingOneCaptureAndAHorizontalMoveDoesNot)
{
    ASSERT_NE(Start(), nullptr);
    Move(0, 40);
    // The baseline is taken with one capture already held, so any growth after further moves is a
    // capture not released.
    std::size_t live = ce::gdi::LiveObjectCount();
    // Row 20 of an item whose top is at 40 lies over row 60 of the background.
    EXPECT_EQ(ItemPixel(235, 20), BackgroundAt(235, 60));

    Move(0, 80);
    Move(0, 120);
    EXPECT_EQ(ce::gdi::LiveObjectCount(), live) << "two moves leave one capture";
    EXPECT_EQ(ItemPixel(235, 20), BackgroundAt(235, 140)) << "the capture is of the new place";

    // Sideways only: the old capture is drawn at the new place.
    Move(10, 120);
    // Item pixel 220 now lies over background x 230. Finding the colour of 220 shows that the old
    // capture was reused.
    EXPECT_EQ(ItemPixel(220, 20), BackgroundAt(220, 140));
}

TEST_F(TodayItemInProcess, EachInitialisationLeavesNothingBehindOnceItsWindowIsGone)
{
    const std::size_t live = ce::gdi::LiveObjectCount();
    for (int reload = 0; reload < 3; ++reload) {
        ASSERT_NE(Start(), nullptr) << reload;
        Move(0, 40); // the icon is drawn over a capture of the background
        EXPECT_GT(ce::gdi::LiveObjectCount(), live) << reload;
        DestroyWindow(item);
        // Cleared so that TearDown does not destroy the same window again.
        item = nullptr;
        Pump();
        EXPECT_EQ(ce::gdi::LiveObjectCount(), live) << "after reload " << reload;
    }
    // Initialised twice without the window going in between: one icon.
    ASSERT_NE(Start(), nullptr);
    // The second Start replaces item, so the first window's handle is saved here to be destroyed
    // as well.
    HWND first = item;
    ASSERT_NE(Start(), nullptr);
    DestroyWindow(first);
    DestroyWindow(item);
    item = nullptr;
    Pump();
    EXPECT_EQ(ce::gdi::LiveObjectCount(), live);
}

} // namespace
