/*
 * Creates real static controls under a host window, lets them paint, and judges them by the pixels
 * that reach the screen and by the messages they answer or send. A typical test creates controls
 * with Control, runs the message loop with Pump, then measures a rectangle with Count or Bounds.
 * Pump has to come between creation and measuring, since painting happens while messages are
 * handled. Parent behaviour is scripted through the fixture's colorAnswer callback, and pictures
 * come from the numbered resources of the test program or from bitmaps built in memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls_fixture.h"
#include "drawing/gdi_platform.h"
#include "winuser_resources.h"

namespace controls_test {
namespace {

class StaticTest : public ControlsTest {};

// Pixels are 0xRRGGBB, the reverse of a COLORREF: RGB(255, 0, 0) is 0x0000FF as a COLORREF but
// reads back from the screen as kRed. Don't compare a Pixel with an RGB() value.
constexpr ce::gdi::Pixel kRed = 0xFF0000;
constexpr ce::gdi::Pixel kBlue = 0x0000FF;
constexpr ce::gdi::Pixel kGreen = 0x00FF00;

// Accepts blends of red with the background, so smoothed glyph edges count too. Red must lead both
// other channels by more than 80: on white, 0xFFAEAE passes (174 + 80 = 254 < 255) while 0xFFAFAF
// fails (175 + 80 = 255).
bool Reddish(ce::gdi::Pixel p)
{
    int r = (p >> 16) & 0xFF;
    int g = (p >> 8) & 0xFF;
    int b = p & 0xFF;
    return r > g + 80 && r > b + 80;
}

TEST_F(StaticTest, TextTakesTheColourThatTheParentSets)
{
    colorAnswer = [](UINT message, HDC dc, HWND) -> std::optional<LRESULT> {
        if (message != WM_CTLCOLORSTATIC)
            return std::nullopt;
        SetTextColor(dc, RGB(255, 0, 0));
        // A stock brush needs no DeleteObject, so a fresh one can be handed out at each request
        // without leaking.
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    };
    const RECT place{20, 20, 120, 40};
    Control(u"Static", u"Refresh Rate (ms)", SS_LEFT, place);
    Pump();
    EXPECT_GT(Count(place, Reddish), 20);
    // Black would mean that text was drawn in a colour other than the one the parent put into the
    // DC.
    EXPECT_EQ(Count(place, [](ce::gdi::Pixel p) { return p == kBlack; }), 0);
    EXPECT_EQ(Count(RECT{0, 0, 200, 120}, Reddish), Count(place, Reddish)) << "nothing red outside the static";
}

// The parent paints the whole control from inside its WM_CTLCOLORSTATIC answer. The static's own
// paint must then add neither background nor text, and the nested paint must not set off another
// round.
TEST_F(StaticTest, AParentThatPaintsTheStaticFromItsColourAnswerKeepsItsPixels)
{
    HWND banner = nullptr;
    int answers = 0;
    // The lambda captures banner by reference: it is null until Control returns, so a request that
    // arrives during creation is declined, and the one during Pump sees the real handle.
    colorAnswer = [&](UINT message, HDC, HWND control) -> std::optional<LRESULT> {
        if (message != WM_CTLCOLORSTATIC || control != banner)
            return std::nullopt;
        ++answers;
        // Invalidating first gives the nested BeginPaint an update region that covers the whole
        // client area; without it the fill could be clipped to nothing.
        InvalidateRect(banner, nullptr, TRUE);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(banner, &paint);
        RECT client;
        GetClientRect(banner, &client);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &client, blue);
        DeleteObject(blue);
        EndPaint(banner, &paint);
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    };
    const RECT place{40, 5, 160, 25};
    banner = Control(u"Static", u"TCP/IP Status", SS_CENTER, place, 1007);
    Pump();
    EXPECT_EQ(answers, 1);
    // The rectangle is 160 - 40 = 120 wide and 25 - 5 = 20 high, so one pixel of text or
    // background brings the count below 2400.
    EXPECT_EQ(Count(place, [](ce::gdi::Pixel p) { return p == kBlue; }), 120 * 20) << "no fill, no text over it";
    RECT pending;
    // An update region left over here would produce WM_PAINT again and again; the queue is checked
    // for the same reason.
    EXPECT_FALSE(GetUpdateRect(banner, &pending, FALSE));
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

struct ImageCase {
    const char* name;
    DWORD style;
    RECT place;
    RECT image; // where the 20 x 10 picture lands, host coordinates
};

class BitmapPlacement : public StaticTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(BitmapPlacement, TheBitmapGoesWhereTheStyleSays)
{
    const ImageCase& c = GetParam();
    // Bitmap 202: 20 x 10, solid red.
    HWND picture = Control(u"Static", u"\xFFFF\x00CA", SS_BITMAP | c.style, c.place);
    // A title of 0xFFFF followed by a number names a resource by ordinal, here 0x00CA = 202. The
    // assertion stops the test at a failed load, before the pixel check could blame placement.
    ASSERT_NE(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    Pump();
    EXPECT_TRUE(SameRect(Bounds(c.place, kRed), c.image));
}

// Centring halves the spare room and rounds down. "Centred" has 100 - 20 = 80 and 30 - 10 = 20
// spare, so the picture starts at 30 + 40 = 70 and 20 + 10 = 30. "CentredOdd" has 81 and 21 spare,
// which still gives offsets 40 and 10, hence 71 and 31.
INSTANTIATE_TEST_SUITE_P(Statics, BitmapPlacement,
                         ::testing::Values(ImageCase{"Centred", SS_CENTERIMAGE, {30, 20, 130, 50}, {70, 30, 90, 40}},
                                           ImageCase{"CentredOdd", SS_CENTERIMAGE, {31, 21, 132, 52}, {71, 31, 91, 41}},
                                           ImageCase{"TopLeft", 0, {30, 20, 130, 50}, {30, 20, 50, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaticTest, AnIconStaticShowsTheIconItsTitleNames)
{
    // Icon 201: 32 x 32, solid blue.
    HWND icon = Control(u"Static", u"\xFFFF\x00C9", SS_ICON, RECT{10, 10, 60, 60});
    ASSERT_NE(SendMessage(icon, STM_GETICON, 0, 0), 0);
    Pump();
    // Without SS_CENTERIMAGE the icon sits at the top left corner: 10 + 32 = 42, although the
    // control reaches to 60.
    EXPECT_TRUE(SameRect(Bounds(RECT{10, 10, 60, 60}, kBlue), RECT{10, 10, 42, 42}));
}

struct IconCase {
    const char* name;
    int resource;
    ce::gdi::Pixel colour;
    int side; // of the group's one image
};

class IconSizes : public StaticTest, public ::testing::WithParamInterface<IconCase> {};

// LoadIcon keeps the image's own size, so that DrawIconEx with width and
// height 0 draws a group of one 16 x 16 image at 16 x 16, unstretched.
TEST_P(IconSizes, AnIconLoadsAndDrawsAtItsImagesOwnSize)
{
    const IconCase& c = GetParam();
    HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(c.resource));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo hands out new bitmaps that belong to the caller, which is why both are deleted
    // below, apart from the icon itself.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObject(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, c.side);
    EXPECT_EQ(colour.bmHeight, c.side);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    HDC dc = GetDC(host);
    DrawIconEx(dc, 3, 2, icon, 0, 0, 0, nullptr, DI_NORMAL);
    ReleaseDC(host, dc);
    EXPECT_TRUE(SameRect(Bounds(RECT{0, 0, 60, 60}, c.colour), RECT{3, 2, 3 + c.side, 2 + c.side}));
    DestroyIcon(icon);

    // An icon static draws it so too.
    std::u16string title{u'\xFFFF', static_cast<char16_t>(c.resource)};
    // The control loads the icon by ordinal from its title, so this half doesn't depend on the
    // handle destroyed above. For side 16 the drawing must end at 86, 26.
    Control(u"Static", title.c_str(), SS_ICON, RECT{70, 10, 120, 60});
    Pump();
    EXPECT_TRUE(SameRect(Bounds(RECT{70, 10, 120, 60}, c.colour), RECT{70, 10, 70 + c.side, 10 + c.side}));
}

INSTANTIATE_TEST_SUITE_P(Statics, IconSizes,
                         ::testing::Values(IconCase{"Large", 201, kBlue, 32}, IconCase{"Small", 203, kGreen, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaticTest, SetImageHandsBackThePreviousImage)
{
    HWND picture = Control(u"Static", u"", SS_BITMAP | SS_CENTERIMAGE, RECT{30, 20, 130, 50});
    std::vector<ce::gdi::Pixel> bits(6 * 4, kBlue);
    HBITMAP first = CreateBitmap(6, 4, 1, 32, bits.data());
    HBITMAP second = CreateBitmap(6, 4, 1, 32, bits.data());
    // There is no image yet, so the previous one is reported as 0; the next call must return the
    // first bitmap.
    EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
    Pump();
    // A 6 x 4 picture in a 100 x 30 control is offset by 94 / 2 = 47 and 26 / 2 = 13, giving 77,
    // 33 to 83, 37.
    EXPECT_TRUE(SameRect(Bounds(RECT{30, 20, 130, 50}, kBlue), RECT{77, 33, 83, 37}));
    // The window goes first because it still refers to the second bitmap. The test created both
    // bitmaps and deletes both.
    DestroyWindow(picture);
    DeleteObject(first);
    DeleteObject(second);
}

TEST_F(StaticTest, OnlyANotifyingStaticReportsATap)
{
    HWND quiet = Control(u"Static", u"quiet", SS_LEFT, RECT{0, 0, 50, 20}, 1);
    HWND notifying = Control(u"Static", u"notifying", SS_LEFT | SS_NOTIFY, RECT{0, 30, 50, 50}, 2);
    Tap(quiet, POINT{3, 3}, POINT{3, 3});
    Tap(notifying, POINT{3, 3}, POINT{3, 3});
    // Comparing the whole list also proves that the static without SS_NOTIFY, id 1, sent nothing.
    EXPECT_EQ(commands, (std::vector<Command>{{2, STN_CLICKED, notifying}}));
}

TEST_F(StaticTest, ControlsLeaveNoDrawingObjectsBehind)
{
    // One full life of several kinds of control, taken through states that need different drawing:
    // selected text, a ticked box, a pressed button and its release.
    auto cycle = [&] {
        HWND icon = Control(u"Static", u"\xFFFF\x00C9", SS_ICON | SS_CENTERIMAGE, RECT{0, 0, 40, 40});
        HWND picture = Control(u"Static", u"\xFFFF\x00CA", SS_BITMAP | SS_CENTERIMAGE, RECT{40, 0, 90, 20});
        HWND text = Control(u"Static", u"Tallyport Version 1.0", SS_NOPREFIX, RECT{0, 40, 100, 60});
        HWND box = Control(u"Button", u"Show TCP/IP", BS_AUTOCHECKBOX, RECT{0, 60, 100, 75});
        HWND group = Control(u"Button", u" Today ", BS_GROUPBOX, RECT{100, 0, 200, 60});
        HWND push = Control(u"Button", u"OK", BS_DEFPUSHBUTTON, RECT{100, 60, 150, 80});
        HWND edit = Control(u"Edit", u"1000", WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, RECT{100, 90, 150, 105});
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, -1);
        Pump();
        Tap(box, POINT{2, 2}, POINT{2, 2});
        SendMessage(push, WM_LBUTTONDOWN, 1, MAKELPARAM(2, 2));
        // Pumping while the button is down lets the pressed look be painted; otherwise the release
        // could overtake it and that drawing would go untested.
        Pump();
        SendMessage(push, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        Pump();
        SetFocus(nullptr);
        for (HWND window : {icon, picture, text, box, group, push, edit})
            DestroyWindow(window);
        Pump();
    };
    cycle(); // fonts and stock objects come into being on first use
    // The baseline is taken after a warm-up cycle so that objects cached on first use don't count
    // as leaks. An object lost per cycle would leave the count two higher after the next two.
    std::size_t live = ce::gdi::LiveObjectCount();
    cycle();
    cycle();
    EXPECT_EQ(ce::gdi::LiveObjectCount(), live);
}

} // namespace
} // namespace controls_test
