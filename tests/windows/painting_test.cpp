/*
 * Checks that windows, their children and their frames put the right pixels on the surface of
 * their top-level window. A test makes windows that each carry a fill colour in their user data,
 * lets them paint and then compares single pixels of that surface. Invalidating or hiding only
 * marks an area as due, so PumpPaints or UpdateWindow has to run before a pixel is read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "drawing/color.h"
#include "drawing/gdi_platform.h"
#include "support/filled_window.h"
#include "windows/painting.h"

#include <windows.h>

namespace {

// Surface pixels are 0xRRGGBB; the colours handed to GDI are COLORREFs.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;

// A COLORREF keeps red in its lowest byte, so red and blue trade places: 0xFF0000 becomes
// 0x0000FF, while green stays as it is.
COLORREF ColorOf(std::uint32_t pixel)
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Registers the class on the first call only, through the static's initialiser. The edges of the
// rectangle are exclusive, so {60, 60, 140, 140} makes a window of 80 by 80, placed relative to
// the parent if it is a child. The menu argument is a child's id, hence 1 with a parent and null
// without one.
HWND MakeFilled(HWND parent, DWORD style, RECT place, std::uint32_t color)
{
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = FilledProc;
        wc.lpszClassName = u"Filled";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    HWND window = CreateWindowEx(0, u"Filled", u"", style, place.left, place.top, place.right - place.left,
                                 place.bottom - place.top, parent, parent ? reinterpret_cast<HMENU>(1) : nullptr,
                                 nullptr, nullptr);
    // Setting the colour after creation is early enough, because a visible window waits for its
    // WM_PAINT until the caller pumps.
    SetWindowLongPtr(window, GWL_USERDATA, static_cast<LONG_PTR>(ColorOf(color)));
    return window;
}

// Takes nothing but WM_PAINT, so other messages stay queued. The loop ends once no window has an
// invalid area left; a procedure that did not validate its window would get WM_PAINT again and
// again.
void PumpPaints()
{
    MSG message;
    while (PeekMessage(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessage(&message);
}

TEST(Painting, ChildrenAreClippedToTheirParentAndParentsPaintAroundThem)
{
    // Counted before the first window exists, so that the comparison at the end covers whatever
    // creating and painting them allocated.
    std::size_t objectsBefore = ce::gdi::LiveObjectCount();
    HWND top = MakeFilled(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, kRed);
    HWND child = MakeFilled(top, WS_CHILD | WS_VISIBLE, {60, 60, 140, 140}, kBlue);
    HWND sibling = MakeFilled(top, WS_CHILD | WS_VISIBLE, {70, 10, 90, 30}, kGreen);
    // Overlaps the blue child in the square from 60 to 70: (65, 65) lies in both, (55, 55) in this
    // one alone.
    HWND below = MakeFilled(top, WS_CHILD | WS_VISIBLE, {50, 50, 70, 70}, kGreen);
    PumpPaints();
    auto surface = ce::windows::SurfaceOf(top);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Width(), 100);
    EXPECT_EQ(surface->At(10, 10), kRed);
    EXPECT_EQ(surface->At(70, 70), kBlue);
    EXPECT_EQ(surface->At(99, 99), kBlue) << "the child reaches the parent's edge and stops there";
    EXPECT_EQ(surface->At(80, 20), kGreen);
    EXPECT_EQ(surface->At(55, 55), kGreen);
    EXPECT_EQ(surface->At(65, 65), kBlue) << "an earlier sibling lies above a later one";
    // Hit testing has to agree with the painting order.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{65, 65}), child);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{55, 55}), below);

    // Repainting the parent alone leaves the children's pixels alone.
    InvalidateRect(top, nullptr, TRUE);
    PumpPaints();
    EXPECT_EQ(surface->At(70, 70), kBlue);
    EXPECT_EQ(surface->At(80, 20), kGreen);

    // Hiding a child lets the parent paint where it stood.
    ShowWindow(sibling, SW_HIDE);
    PumpPaints();
    EXPECT_EQ(surface->At(80, 20), kRed);

    // An invalidated part paints only there.
    SetWindowLongPtr(top, GWL_USERDATA, ColorOf(kGreen));
    // The window's colour is green by now, so red at (20, 20) shows that painting was clipped to
    // this part.
    RECT part{0, 0, 10, 10};
    InvalidateRect(top, &part, TRUE);
    PumpPaints();
    EXPECT_EQ(surface->At(5, 5), kGreen);
    EXPECT_EQ(surface->At(20, 20), kRed);

    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(ce::gdi::LiveObjectCount(), objectsBefore) << "paint DCs and brushes are released";
}

struct FrameCase {
    const char* name;
    DWORD style;
    DWORD exStyle;
    // Each entry is a line one pixel wide, so the number of entries is also the frame's width on
    // every side.
    std::vector<int> rings; // system colours of the frame's lines, outside in
};

// Top-level windows and children alike draw their frame outside the client
// area: WS_BORDER one black line, a dialog frame or caption a black and a
// grey line; the client area inside is the window's own.
TEST(Painting, BordersDialogFramesAndCaptionsDrawTheirFrameOutsideTheClientArea)
{
    const FrameCase cases[] = {
        {"plain pop-up", WS_POPUP, 0, {}},
        {"WS_BORDER", WS_POPUP | WS_BORDER, 0, {COLOR_WINDOWFRAME}},
        {"WS_DLGFRAME", WS_POPUP | WS_DLGFRAME, 0, {COLOR_WINDOWFRAME, COLOR_BTNSHADOW}},
        {"a caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {COLOR_WINDOWFRAME, COLOR_BTNSHADOW}},
        {"a child's WS_BORDER", WS_CHILD | WS_BORDER, 0, {COLOR_WINDOWFRAME}},
        {"a child's client edge", WS_CHILD, WS_EX_CLIENTEDGE, {COLOR_WINDOWFRAME, COLOR_BTNSHADOW}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool child = (c.style & WS_CHILD) != 0;
        HWND top = MakeFilled(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, kGreen);
        const RECT place{10, 20, 70, 60};
        HWND window = MakeFilled(child ? top : nullptr, c.style | WS_VISIBLE, place, kRed);
        // MakeFilled creates with no extended style, so it is set here, and the whole window is
        // then invalidated to be painted with its final frame.
        SetWindowLong(window, GWL_EXSTYLE, static_cast<LONG>(c.exStyle));
        InvalidateRect(window, nullptr, TRUE);
        PumpPaints();

        const int frame = static_cast<int>(c.rings.size());
        RECT client{};
        GetClientRect(window, &client);
        // The window measures 60 by 40; two rings leave a client area of 56 by 36.
        EXPECT_EQ(client.right, 60 - 2 * frame);
        EXPECT_EQ(client.bottom, 40 - 2 * frame);
        // The way back: with two rings, {0, 0, 56, 36} has to grow to a left edge of -2 and a
        // width of 60.
        RECT adjusted{0, 0, client.right, client.bottom};
        ASSERT_TRUE(AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle));
        EXPECT_EQ(adjusted.right - adjusted.left, 60) << "AdjustWindowRectEx gives the window round the client area";
        EXPECT_EQ(adjusted.left, -frame);

        auto surface = ce::windows::SurfaceOf(window);
        ASSERT_TRUE(surface);
        // The window's corner in its top-level surface.
        const int left = child ? place.left : 0, topEdge = child ? place.top : 0;
        for (int ring = 0; ring < frame; ++ring) {
            SCOPED_TRACE(ring);
            const std::uint32_t color = ce::gdi::ToPixel(GetSysColor(c.rings[static_cast<std::size_t>(ring)]));
            // Corner pixels of the ring, all inclusive. For the child at (10, 20), ring 1 runs
            // from (11, 21) to (68, 58).
            const int l = left + ring, t = topEdge + ring, r = left + 59 - ring, b = topEdge + 39 - ring;
            // Counting mismatches gives one failure for a ring instead of one for each pixel; the
            // corners are counted twice, which does not matter when zero is expected.
            int wrong = 0;
            for (int x = l; x <= r; ++x)
                wrong += (surface->At(x, t) != color) + (surface->At(x, b) != color);
            for (int y = t; y <= b; ++y)
                wrong += (surface->At(l, y) != color) + (surface->At(r, y) != color);
            EXPECT_EQ(wrong, 0) << "pixels of the ring in another colour";
        }
        EXPECT_EQ(surface->At(left + frame, topEdge + frame), kRed) << "the client area starts inside the frame";
        EXPECT_EQ(surface->At(left + 59 - frame, topEdge + 39 - frame), kRed);
        DestroyWindow(window);
        DestroyWindow(top);
    }
}

TEST(Painting, UpdateWindowPaintsAtOnceAndValidates)
{
    HWND top = MakeFilled(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 20, 20}, kBlue);
    EXPECT_TRUE(GetUpdateRect(top, nullptr, FALSE));
    // Sends WM_PAINT straight to the procedure, so the pixel can be checked without pumping.
    UpdateWindow(top);
    EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    EXPECT_EQ(ce::windows::SurfaceOf(top)->At(3, 3), kBlue);
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, top, WM_PAINT, WM_PAINT, PM_REMOVE));
    DestroyWindow(top);
}

} // namespace
