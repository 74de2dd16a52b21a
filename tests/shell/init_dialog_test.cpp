// SHInitDialog: sizing to the application area, and the navigation bar
// with its Done button or its close box.
#include <optional>

#include "drawing/color.h"
#include "shell/navigation_bar.h"
#include "shell_fixture.h"
#include "style/metrics.h"
#include "windows/painting.h"

namespace shell_test {
namespace {

struct Sizing {
    const char* name;
    DWORD flags;
    bool menuBarAfter;            // SHCreateMenuBar after SHInitDialog
    std::optional<RECT> expected; // nothing: the template's size
};

TEST_F(ShellTest, SHInitDialogSizesToTheApplicationArea)
{
    const Sizing cases[] = {
        {"full screen, input panel down", SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN, false, RECT{0, 26, 240, 320}},
        {"full screen, then a menu bar", SHIDIF_SIZEDLGFULLSCREEN, true, RECT{0, 26, 240, 294}},
        {"sized with room for a menu bar", SHIDIF_SIZEDLG, false, RECT{0, 26, 240, 294}},
        {"full screen over the menu bar", SHIDIF_FULLSCREENNOMENUBAR, true, RECT{0, 26, 240, 320}},
        {"input panel down alone", SHIDIF_SIPDOWN, false, std::nullopt},
        {"no sizing, then a menu bar", SHIDIF_DONEBUTTON, true, std::nullopt},
    };
    for (const Sizing& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        RECT before = RectOf(dialog);
        EXPECT_TRUE(Init(c.flags));
        if (c.menuBarAfter) {
            ASSERT_TRUE(CreateBar(102));
        }
        RECT after = RectOf(dialog);
        EXPECT_TRUE(SameRect(after, c.expected.value_or(before)))
            << after.left << "," << after.top << "," << after.right << "," << after.bottom;
        // Sized to the application area, the dialog's edges are the
        // screen's and its caption's frame goes; else the frame stays round
        // the template's client area.
        const int frame = c.expected ? 0 : ce::style::kDialogFrame;
        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, after.right - after.left - 2 * frame);
        EXPECT_EQ(client.bottom, after.bottom - after.top - 2 * frame);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        EXPECT_EQ(origin.x, after.left + frame);
        EXPECT_EQ(origin.y, after.top + frame);
    }
}

TEST_F(ShellTest, SHInitDialogRefusesAWindowThatIsGone)
{
    SHINITDLGINFO info{SHIDIM_FLAGS, reinterpret_cast<HWND>(0x12), SHIDIF_SIZEDLGFULLSCREEN};
    EXPECT_FALSE(SHInitDialog(&info));
    EXPECT_FALSE(SHInitDialog(nullptr));
}

struct DoneCase {
    DWORD flags;
    std::vector<Command> commands;
};

TEST_F(ShellTest, TheDoneButtonSendsIdokOnlyWhenAskedFor)
{
    const DoneCase cases[] = {
        {SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN, {{IDOK, BN_CLICKED}}},
        {SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN, {}},
    };
    for (const DoneCase& c : cases) {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        ASSERT_TRUE(Init(c.flags));
        EXPECT_EQ(GetForegroundWindow(), dialog) << "the bar does not take the foreground";
        EXPECT_EQ(ce::shell::NavigationBarSubject(), dialog);
        RECT done = ce::style::DoneButtonRect();
        Tap(POINT{(done.left + done.right) / 2, (done.top + done.bottom) / 2});
        Pump();
        EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(ShellTest, TheNavigationBarShowsTheCaptionWhiteOnDarkBlue)
{
    ASSERT_TRUE(Init(SHIDIF_SIZEDLGFULLSCREEN));
    Pump();
    HWND bar = FindWindow(u"NavigationBar", nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(SameRect(RectOf(bar), RECT{0, 0, 240, 26}));
    auto surface = ce::windows::SurfaceOf(bar);
    const auto blue = ce::gdi::ToPixel(GetSysColor(COLOR_ACTIVECAPTION));
    const auto white = ce::gdi::ToPixel(GetSysColor(COLOR_CAPTIONTEXT));
    EXPECT_EQ(surface->At(1, 1), blue);
    bool text = false;
    for (int y = 0; y < 26 && !text; ++y)
        for (int x = 0; x < 120 && !text; ++x)
            text = surface->At(x, y) == white;
    EXPECT_TRUE(text) << "the caption is drawn";
}

// The box at the navigation bar's right: Done when the window asked for it,
// else the handheld's X for a caption with a system menu. The X minimises the
// program's main window (which ends a program that ends on minimising) and
// closes any other, so a dialog hears IDCANCEL.
enum class Box { None, Done, Close };

struct CloseBoxCase {
    const char* name;
    int dialog;     // template: 200 has no system menu, 201 has one
    DWORD flags;    // for SHInitDialog
    bool mainBelow; // a main window of the program stands below the dialog
    Box box;
    std::vector<Command> commands; // after a tap on the box
    int minimised;
};

class CloseBox : public ShellTest, public ::testing::WithParamInterface<CloseBoxCase> {};

// The bar's pixels in the box: its frame, and for the X the ends and the
// middle of its two strokes (a 9 pixel square in the box's middle).
Box ShownBox()
{
    HWND bar = FindWindow(u"NavigationBar", nullptr);
    if (bar == nullptr)
        return Box::None;
    auto surface = ce::windows::SurfaceOf(bar);
    const auto white = ce::gdi::ToPixel(GetSysColor(COLOR_CAPTIONTEXT));
    RECT box = ce::style::DoneButtonRect();
    if (surface->At(box.left, (box.top + box.bottom) / 2) != white)
        return Box::None;
    int left = (box.left + box.right - 9) / 2, top = (box.top + box.bottom - 9) / 2;
    const POINT cross[] = {{left, top}, {left + 8, top}, {left + 4, top + 4}, {left, top + 8}, {left + 8, top + 8}};
    for (POINT p : cross)
        if (surface->At(p.x, p.y) != white)
            return Box::Done;
    return Box::Close;
}

TEST_P(CloseBox, TheBarShowsTheBoxTheWindowAsksForAndATapWorksIt)
{
    const CloseBoxCase& c = GetParam();
    HWND main = nullptr;
    if (c.mainBelow) {
        DestroyWindow(dialog);
        main = CreateWindowEx(0, u"Dialog", u"Main", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                              nullptr);
        ASSERT_NE(main, nullptr);
    } else {
        DestroyWindow(dialog);
    }
    dialog = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(c.dialog), nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(Init(c.flags));
    Pump();
    commands.clear();
    EXPECT_EQ(ShownBox(), c.box);

    RECT box = ce::style::DoneButtonRect();
    Tap(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    Pump();
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(minimised, c.minimised);
    if (main != nullptr)
        DestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, CloseBox,
    ::testing::Values(
        CloseBoxCase{
            "ADialogAboveTheMainWindowHearsCancel", 201, SHIDIF_SIPDOWN, true, Box::Close, {{IDCANCEL, BN_CLICKED}}, 0},
        CloseBoxCase{"TheMainWindowIsMinimised", 201, SHIDIF_SIZEDLGFULLSCREEN, false, Box::Close, {}, 1},
        CloseBoxCase{"NoSystemMenuNoBox", 200, SHIDIF_SIPDOWN, true, Box::None, {}, 0},
        CloseBoxCase{"DoneComesFirst", 201, SHIDIF_DONEBUTTON, true, Box::Done, {{IDOK, BN_CLICKED}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace shell_test
