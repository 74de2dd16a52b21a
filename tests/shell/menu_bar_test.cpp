// SHCreateMenuBar: the bar from a resource like the viewer's, its Help
// pop-up, refusals of bad resources, and its end with its parent.
#include "menus/menu_table.h"
#include "menus/popup_window.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

TEST_F(ShellTest, TheMenuBarLiesAlongTheBottomOwnedByItsParent)
{
    ASSERT_TRUE(CreateBar(102));
    ASSERT_TRUE(IsWindow(menuBar));
    EXPECT_TRUE(SameRect(RectOf(menuBar), RECT{0, 294, 240, 320}));
    EXPECT_EQ(GetParent(menuBar), dialog);
    EXPECT_EQ(GetForegroundWindow(), dialog);
}

TEST_F(ShellTest, ATapOnHelpOpensItsPopupAndAboutReachesTheParent)
{
    ASSERT_TRUE(CreateBar(102));
    RECT popup{};
    onTick = [&] {
        HWND open = FindWindow(ce::menus::kPopupClass, nullptr);
        if (open == nullptr || popup.right != 0)
            return;
        popup = RectOf(open);
        Tap(POINT{popup.left + 10, popup.top + 6}); // the first item, About
    };
    SetTimer(dialog, 9, 1, nullptr);
    Tap(POINT{5, 307});
    Pump();
    KillTimer(dialog, 9);
    Pump();
    EXPECT_EQ(popup.left, 0);
    EXPECT_EQ(popup.bottom, 294) << "the pop-up stands on the button";
    EXPECT_EQ(commands, (std::vector<Command>{{40010, 0}}));
}

struct Refusal {
    const char* name;
    UINT resource;
    DWORD size;
};

TEST_F(ShellTest, MissingOrMalformedResourcesCreateNothing)
{
    const Refusal cases[] = {
        {"no such resource", 999, 36}, {"fewer buttons than counted", 103, 36}, {"no such menu", 104, 36},
        {"no such pop-up", 105, 36},   {"unknown record size", 102, 20},
    };
    const std::size_t menus = ce::menus::LiveMenuCount();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CreateBar(c.resource, c.size));
        EXPECT_EQ(menuBar, nullptr);
        EXPECT_EQ(ce::menus::LiveMenuCount(), menus);
        EXPECT_EQ(FindWindow(u"MenuBar", nullptr), nullptr);
    }
}

TEST_F(ShellTest, TheMenuBarAndItsMenuGoWithTheParent)
{
    const std::size_t menus = ce::menus::LiveMenuCount();
    ASSERT_TRUE(CreateBar(102));
    EXPECT_EQ(ce::menus::LiveMenuCount(), menus + 3);
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(menuBar)) << "an owned window goes with its owner";
    EXPECT_EQ(ce::menus::LiveMenuCount(), menus);
}

} // namespace
} // namespace shell_test
