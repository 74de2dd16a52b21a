// SHCreateMenuBar: the bar from a resource like the viewer's, its Help
// pop-up, refusals of bad resources, and its end with its parent.
#include "menus/menu_table.h"
#include "menus/popup_window.h"
#include "shell_fixture.h"
#include "support/keyboard.h"
#include "windows/key_state.h"

namespace shell_test {
namespace {

// The expected rectangle spans the full width of 240 and is 320 - 294 = 26 high.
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
    // The callback runs on each timer tick the dialog gets. Until the pop-up exists it does
    // nothing; once found, its rectangle is kept, and the non-zero right edge stops later ticks
    // from tapping a second time.
    onTick = [&] {
        HWND open = FindWindow(ce::menus::kPopupClass, nullptr);
        if (open == nullptr || popup.right != 0)
            return;
        popup = RectOf(open);
        Tap(POINT{popup.left + 10, popup.top + 6}); // the first item, About
    };
    // The ticks let the test act while the menu is open and the tap's own handling has not yet
    // returned.
    SetTimer(dialog, 9, 1, nullptr);
    // The point lies inside the bar, whose rows run from 294 to 319, close to its left end.
    Tap(POINT{5, 307});
    Pump();
    // Pump stops after a tick it dispatches, so the timer ends first and a second Pump takes what
    // was left in the queue.
    KillTimer(dialog, 9);
    Pump();
    EXPECT_EQ(popup.left, 0);
    EXPECT_EQ(popup.bottom, 294) << "the pop-up stands on the button";
    // The pair is the low and high word of WM_COMMAND's wParam: item 40010 with code 0, recorded
    // exactly once.
    EXPECT_EQ(commands, (std::vector<Command>{{40010, 0}}));
}

// The menu key: F10, or Alt pressed and let go alone, works the first
// button of the window's menu bar as a tap would; a drop-down's menu opens
// on its first item, so Enter chooses it.
struct MenuKeyCase {
    const char* name;
    UINT bar;
    std::vector<std::pair<UINT, unsigned>> chords;
    // The expected number of WM_INITMENUPOPUP messages, which tells a menu opened and closed again
    // (1) from one that was not opened (0).
    int menusOpened;
    std::vector<Command> commands;
};

class MenuKeys : public ShellTest, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(MenuKeys, OpenTheFirstMenuOfTheBar)
{
    using namespace testing_support;
    const MenuKeyCase& c = GetParam();
    // Key state outlives a single case, so it is cleared lest a modifier left down by an earlier
    // one change how these keys read.
    ce::windows::ResetKeyState();
    ASSERT_TRUE(CreateBar(c.bar));
    // Posted keys go to the window with the focus, so the dialog must have it before the chords
    // are posted.
    SetFocus(dialog);
    // Posted in one go: the keys after the menu key wait for the menu's loop.
    for (auto [key, modifiers] : c.chords)
        PostChord(key, modifiers);
    Pump();
    Pump();
    EXPECT_EQ(FindWindow(ce::menus::kPopupClass, nullptr), nullptr) << "no menu is left open";
    EXPECT_EQ(menusOpened, c.menusOpened);
    EXPECT_EQ(commands, c.commands);
}

using testing_support::kAlt;
using testing_support::kShift;

// In F10AgainClosesIt the first F10 opens the menu, the second closes it, and Enter then finds no
// menu to choose from: one menu opened, no command. Bar 106 begins with a plain button, so F10
// alone yields command 40020 and no menu.
INSTANTIATE_TEST_SUITE_P(
    Shell, MenuKeys,
    ::testing::Values(MenuKeyCase{"F10ThenEnterIsAbout", 102, {{VK_F10, 0}, {VK_RETURN, 0}}, 1, {{40010, 0}}},
                      MenuKeyCase{"AltAloneThenEnter", 102, {{VK_MENU, 0}, {VK_RETURN, 0}}, 1, {{40010, 0}}},
                      MenuKeyCase{"F10ThenEscape", 102, {{VK_F10, 0}, {VK_ESCAPE, 0}}, 1, {}},
                      MenuKeyCase{"F10AgainClosesIt", 102, {{VK_F10, 0}, {VK_F10, 0}, {VK_RETURN, 0}}, 1, {}},
                      MenuKeyCase{"AltWithALetterIsNoMenuKey", 102, {{'H', kAlt}, {VK_RETURN, 0}}, 0, {}},
                      MenuKeyCase{"ShiftF10IsNoMenuKey", 102, {{VK_F10, kShift}, {VK_RETURN, 0}}, 0, {}},
                      MenuKeyCase{"APlainFirstButtonSendsItsCommand", 106, {{VK_F10, 0}}, 0, {{40020, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, TheMenuKeyWithoutAMenuBarDoesNothing)
{
    ce::windows::ResetKeyState();
    SetFocus(dialog);
    testing_support::PostChord(VK_F10);
    Pump();
    EXPECT_EQ(menusOpened, 0);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(IsWindow(dialog));
}

struct Refusal {
    const char* name;
    UINT resource;
    DWORD size;
};

// Resource 102 makes a bar elsewhere in these tests, so in the last case only the size of 20 can
// cause the refusal.
TEST_F(ShellTest, MissingOrMalformedResourcesCreateNothing)
{
    const Refusal cases[] = {
        {"no such resource", 999, 36}, {"fewer buttons than counted", 103, 36}, {"no such menu", 104, 36},
        {"no such pop-up", 105, 36},   {"unknown record size", 102, 20},
    };
    // The count is compared with its value before the calls, so a menu loaded and then left behind
    // by a refused call would show.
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
    // The bar from resource 102 accounts for three live menus, all of which must be gone once the
    // dialog is destroyed.
    EXPECT_EQ(ce::menus::LiveMenuCount(), menus + 3);
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(menuBar)) << "an owned window goes with its owner";
    EXPECT_EQ(ce::menus::LiveMenuCount(), menus);
}

} // namespace
} // namespace shell_test
