// SHInitDialog: sizing to the application area, and the navigation bar
// with its Done button.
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

} // namespace
} // namespace shell_test
