// A dialog that draws a banner over a hidden-then-shown static from its paint
// and colour handlers, the way the viewer's title banner is drawn.
#include <gtest/gtest.h>

#include "drawing/gdi_platform.h"
#include "template_writer.h"
#include "windows/painting.h"

namespace {

constexpr int kBanner = 1007;
const char16_t* bannerTitle = u"TCP/IP Status";
// Counts PaintBanner runs from both WM_PAINT and WM_CTLCOLORSTATIC, so the test can tell whether
// painting has stopped once the queue is empty.
int bannerPaints = 0;

void PaintBanner(HWND dialog)
{
    HWND banner = GetDlgItem(dialog, kBanner);
    RECT client;
    GetClientRect(banner, &client);
    // BeginPaint clips to the update region, so the whole static is invalidated first; otherwise a
    // call with little or nothing pending would draw only part of the banner. BeginPaint then
    // validates the region again, which keeps this from queuing another paint.
    InvalidateRect(banner, nullptr, TRUE);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(banner, &paint);
    LOGFONT font{};
    font.lfHeight = 14;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = OEM_CHARSET;
    font.lfPitchAndFamily = FF_ROMAN;
    std::u16string face = u"Tahoma";
    // No terminator is copied: font{} zeroed the array, so the six letters of the name are already
    // followed by a null.
    std::copy(face.begin(), face.end(), font.lfFaceName);
    HFONT made = CreateFontIndirect(&font);
    HGDIOBJ previous = SelectObject(dc, made);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RGB(255, 0, 0));
    // In OPAQUE mode the spaces paint their character cells in the background colour, covering
    // what lay under them before the title goes on top.
    DrawText(dc, u"                         ", -1, &client, DT_CENTER | DT_SINGLELINE);
    DrawText(dc, bannerTitle, -1, &client, DT_CENTER | DT_SINGLELINE);
    // The made font must leave the DC before it can be deleted, and the test's final object count
    // depends on that deletion.
    SelectObject(dc, previous);
    DeleteObject(made);
    EndPaint(banner, &paint);
    ++bannerPaints;
}

INT_PTR CALLBACK BannerDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_PAINT:
        PaintBanner(dialog);
        // FALSE leaves WM_PAINT to the dialog manager, which still has to validate the dialog
        // itself; PaintBanner validates the static alone.
        return FALSE;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, kBanner))
            return FALSE;
        PaintBanner(dialog);
        // A stock brush is not owned by the caller, so returning it on each call creates nothing
        // to delete.
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    return FALSE;
}

// WM_PAINT keeps coming while a window has an update region, so a handler that left its window
// invalid would stop this loop from ending.
void PumpUntilIdle()
{
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
}

bool IsRed(std::uint32_t pixel)
{
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 150 && g < 110 && b < 110;
}

bool IsDark(std::uint32_t pixel)
{
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r < 100 && g < 100 && b < 100;
}

TEST(Banner, RedBoldTitleLandsInsideTheStaticAndItsOwnTextNeverShows)
{
    std::size_t objectsBefore = ce::gdi::LiveObjectCount();
    TemplateWriter dialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 162, 166,
                                  u"Quorvik Tallyport");
    // The style lacks WS_VISIBLE, so showing the dialog leaves the static hidden until the
    // separate ShowWindow below.
    dialogTemplate.Control(kBanner, u"Static", u"TCP/IP Status", WS_CHILD | WS_GROUP | SS_CENTER, 49, 5, 60, 9);
    HWND dialog = CreateDialogIndirectParam(nullptr, dialogTemplate.Get(), nullptr, BannerDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    PumpUntilIdle();
    HWND banner = GetDlgItem(dialog, kBanner);
    ShowWindow(banner, SW_SHOWNORMAL);
    PumpUntilIdle();

    auto surface = ce::windows::SurfaceOf(dialog);
    RECT area;
    GetWindowRect(banner, &area);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    OffsetRect(&area, -origin.x, -origin.y);
    int redInside = 0, redOutside = 0, darkInside = 0;
    for (int y = 0; y < surface->Height(); ++y) {
        for (int x = 0; x < surface->Width(); ++x) {
            bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            std::uint32_t pixel = surface->At(x, y);
            if (IsRed(pixel))
                (inside ? redInside : redOutside)++;
            if (inside && IsDark(pixel))
                ++darkInside;
        }
    }
    EXPECT_GT(redInside, 40) << "the title is drawn in red";
    EXPECT_EQ(redOutside, 0) << "and only inside the static";
    EXPECT_EQ(darkInside, 0) << "the static's own black text never shows over the banner";

    // No paint loop: once idle, nothing waits to be painted.
    int paintsBefore = bannerPaints;
    PumpUntilIdle();
    EXPECT_EQ(bannerPaints, paintsBefore);
    MSG message;
    // PM_NOREMOVE only asks whether a paint is pending, without taking it.
    EXPECT_FALSE(PeekMessage(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));

    // A shorter title leaves no trace of the longer one.
    bannerTitle = u"UDP Status";
    // Changing bannerTitle repaints nothing by itself; hiding and showing the static does.
    ShowWindow(banner, SW_HIDE);
    ShowWindow(banner, SW_SHOWNORMAL);
    PumpUntilIdle();
    int redNow = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            redNow += IsRed(surface->At(x, y));
    EXPECT_GT(redNow, 20);
    EXPECT_LT(redNow, redInside) << "fewer letters, fewer red pixels";

    DestroyWindow(dialog);
    // Restores the shared title, so a repeated run in the same process starts from the same text.
    bannerTitle = u"TCP/IP Status";
    EXPECT_EQ(ce::gdi::LiveObjectCount(), objectsBefore);
}

} // namespace
