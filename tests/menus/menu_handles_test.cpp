// Menu handles: loading from a compiled script, walking the tree, and
// releasing it once, with stale handles refused.
#include <gtest/gtest.h>

#include <vector>

#include "menus/menu_table.h"
#include "menus/menu_template.h"
#include "windows.h"

namespace {

// The answer for a pop-up item, a position past the end and a stale handle alike. A separator
// gives 0 instead, so 0 is no sign of failure.
constexpr UINT kNoItem = 0xFFFFFFFF;

// The menu comes from the test program's own resources. Whoever calls this owns the result and has
// to destroy it, or the live menu count stays raised.
HMENU Load(int id)
{
    return LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
}

// The first number is the pop-up's position in the bar, the second the item's position inside that
// pop-up.
struct Expected {
    int popup;
    int position;
    UINT id;
};

TEST(MenuHandles, LoadMenuGivesTheScriptsTree)
{
    HMENU menu = Load(102);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 0), kNoItem) << "a pop-up item has no id";
    const Expected items[] = {{0, 0, 40010}, {0, 1, 0} /* separator */, {1, 0, 40015}};
    for (const Expected& item : items) {
        HMENU popup = GetSubMenu(menu, item.popup);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(GetSubMenu(menu, item.popup), popup) << "the same handle each time";
        EXPECT_EQ(GetMenuItemID(popup, item.position), item.id);
    }
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 2);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 1);
    // The bar has two items, at positions 0 and 1, so position 2 is the first one past the end.
    EXPECT_EQ(GetSubMenu(menu, 2), nullptr);
    EXPECT_EQ(GetSubMenu(GetSubMenu(menu, 0), 0), nullptr) << "About is no pop-up";
    EXPECT_EQ(GetMenuItemID(menu, 5), kNoItem);
    DestroyMenu(menu);
}

TEST(MenuHandles, DestroyMenuReleasesItsPopupsOnceAndLeavesThemStale)
{
    // The counts are compared with this starting value, so menus that were already alive do not
    // matter. Loading adds three: the bar and its two pop-ups.
    const std::size_t before = ce::menus::LiveMenuCount();
    HMENU menu = Load(102);
    ASSERT_NE(menu, nullptr);
    HMENU help = GetSubMenu(menu, 0);
    EXPECT_EQ(ce::menus::LiveMenuCount(), before + 3);

    // The refusal must leave the pop-up usable, because the bar still refers to it and will
    // release it later.
    EXPECT_FALSE(DestroyMenu(help)) << "a held pop-up goes only with its menu";
    EXPECT_TRUE(IsMenu(help));

    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(ce::menus::LiveMenuCount(), before);
    for (HMENU stale : {menu, help}) {
        EXPECT_FALSE(IsMenu(stale));
        // The last error is cleared first, so the code read below can only have been set by this
        // DestroyMenu call and not by an earlier one.
        SetLastError(0);
        EXPECT_FALSE(DestroyMenu(stale));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
        EXPECT_EQ(GetMenuItemCount(stale), -1);
        EXPECT_EQ(GetSubMenu(stale, 0), nullptr);
        EXPECT_EQ(GetMenuItemID(stale, 0), kNoItem);
        EXPECT_FALSE(AppendMenu(stale, MF_STRING, 1, u"x"));
    }
    // The new menu may take the place that was just freed, so a handle has to tell more than the
    // place it refers to.
    HMENU reused = CreatePopupMenu();
    EXPECT_FALSE(IsMenu(menu)) << "a new menu does not revive an old handle";
    DestroyMenu(reused);
}

TEST(MenuHandles, HandlesThatAreNoMenusAreRefused)
{
    // None of these values was given out by a menu call. They have to be looked up and refused,
    // not followed as pointers.
    HMENU notMenus[] = {nullptr, reinterpret_cast<HMENU>(0x12), reinterpret_cast<HMENU>(0xFFFFFFFFFFFF)};
    for (HMENU handle : notMenus) {
        EXPECT_FALSE(IsMenu(handle));
        EXPECT_EQ(GetMenuItemCount(handle), -1);
        EXPECT_FALSE(DestroyMenu(handle));
    }
    EXPECT_EQ(Load(999), nullptr);
}

// Attaching hands the pop-up over to its holder, which then destroys it. A second holder would
// release it twice, and a pop-up holding its own bar would make a ring with no end, so both are
// refused.
TEST(MenuHandles, AppendMenuAttachesAPopupToOneHolderOnly)
{
    const std::size_t before = ce::menus::LiveMenuCount();
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(popup, MF_STRING, 7, u"Seven"));
    // With MF_POPUP the id argument carries the submenu's handle, hence the cast.
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"File"));
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Again"));
    EXPECT_FALSE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), u"Cycle"));
    EXPECT_EQ(GetSubMenu(bar, 0), popup);
    EXPECT_EQ(GetMenuItemID(popup, 0), 7u);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(popup));
    EXPECT_EQ(ce::menus::LiveMenuCount(), before);
}

// The steps build on one another. Item 200 starts grayed and is enabled by command, so the next
// call, which reaches it by position 0, has to report it enabled. The check mark of item 201 goes
// the same way, from checked to unchecked.
TEST(MenuHandles, EnableAndCheckAnswerThePreviousStateByCommandAndPosition)
{
    HMENU menu = Load(110);
    ASSERT_NE(menu, nullptr);
    HMENU edit = GetSubMenu(menu, 0);
    EXPECT_EQ(EnableMenuItem(menu, 200, MF_ENABLED), MF_GRAYED) << "found in the pop-up by command";
    EXPECT_EQ(EnableMenuItem(edit, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(CheckMenuItem(menu, 201, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(edit, 1, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    // A command id that is nowhere in the tree gives -1, and so does a position past the end,
    // where CheckMenuItem shows it as an unsigned number.
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(edit, 9, MF_BYPOSITION), 0xFFFFFFFF);
    DestroyMenu(menu);
}

// Writes each word low byte first, as a compiled resource stores it: 0x0102 becomes 02 01.
std::vector<std::byte> Bytes(std::initializer_list<WORD> words)
{
    std::vector<std::byte> bytes;
    for (WORD word : words) {
        bytes.push_back(static_cast<std::byte>(word & 0xFF));
        bytes.push_back(static_cast<std::byte>(word >> 8));
    }
    return bytes;
}

struct Damaged {
    const char* name;
    std::vector<std::byte> bytes;
};

TEST(MenuTemplate, DamagedTemplatesAreRefused)
{
    // A template is a version word and an offset word, then the items: flags, id, text and a
    // terminating zero, with no id for a pop-up. Each case spoils one thing. An offset of 40, for
    // instance, points far beyond its 10 bytes.
    const Damaged cases[] = {
        {"empty", {}},
        {"half a header", Bytes({0})},
        {"version 1", Bytes({1, 0, MF_END, 5, u'a', 0})},
        {"offset past the end", Bytes({0, 40, MF_END, 5, 0})},
        {"no item", Bytes({0, 0})},
        {"no MF_END", Bytes({0, 0, 0, 5, u'a', 0})},
        {"unterminated text", Bytes({0, 0, MF_END, 5, u'a'})},
        {"pop-up without its items", Bytes({0, 0, MF_POPUP | MF_END, u'P', 0})},
    };
    for (const Damaged& damaged : cases)
        EXPECT_FALSE(ce::menus::ReadMenuTemplate(damaged.bytes)) << damaged.name;
}

TEST(MenuTemplate, NestedPopupsEndAtTheirOwnEndFlag)
{
    // A is a pop-up without MF_END, so more items follow at its level. The flag on x closes only
    // the list inside A, and the one on y closes the outer list, which leaves two items at the
    // top.
    auto items = ce::menus::ReadMenuTemplate(Bytes({0, 0, MF_POPUP, u'A', 0, MF_END, 1, u'x', 0, MF_END, 2, u'y', 0}));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].text, u"A");
    ASSERT_EQ((*items)[0].children.size(), 1u);
    EXPECT_EQ((*items)[0].children[0].id, 1);
    EXPECT_EQ((*items)[1].id, 2);
}

} // namespace
