// The menu functions of the public interface, over the menu table.

#include "menus/menu_table.h"
#include "menus/menu_template.h"
#include "resources/find.h"
#include "winresource.h"
#include "winuser_menus.h"

using ce::menus::FindMenu;
using ce::menus::Menu;
using ce::menus::MenuItem;
using ce::menus::MenuTable;
using ce::menus::TemplateItem;

namespace {

// MF_END and MF_BYPOSITION describe a template's layout or a call, not an item, so this mask drops
// them before flags are stored.
constexpr UINT kKeptFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK;
constexpr UINT kNoItem = 0xFFFFFFFF;

HMENU NewMenu()
{
    // Callers pass the null straight on, since the last error is set here once for all of them.
    HMENU handle = MenuTable::Instance().Add(std::make_shared<Menu>());
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

MenuItem FromTemplate(const TemplateItem& source)
{
    // A pop-up's template entry has no id word, so its id stays 0 here. Its submenu is filled in
    // later by Fill.
    MenuItem item{source.text, source.id, source.flags & kKeptFlags, nullptr};
    // The compiler writes MENUITEM SEPARATOR as an item without id or text.
    if (!(item.flags & MF_POPUP) && item.id == 0 && item.text.empty())
        item.flags |= MF_SEPARATOR;
    return item;
}

// Fills a menu from template items; false when the table runs out.
bool Fill(HMENU handle, const std::vector<TemplateItem>& items)
{
    // The result is not tested: both callers pass a handle that NewMenu has just returned.
    auto menu = MenuTable::Instance().Find(handle);
    for (const TemplateItem& source : items) {
        MenuItem item = FromTemplate(source);
        if (item.flags & MF_POPUP) {
            item.submenu = NewMenu();
            if (item.submenu == nullptr)
                return false;
            // The holder link and the item's submenu must agree: DestroyMenu and HoldsOrIs follow
            // the first, removal from the table follows the second.
            MenuTable::Instance().Find(item.submenu)->holder = handle;
            menu->items.push_back(item); // held from here on, so released with the menu
            // A failure deep down leaves a partly built tree. LoadMenu's OwnedMenu then destroys
            // it from the top.
            if (!Fill(item.submenu, source.children))
                return false;
            continue;
        }
        menu->items.push_back(std::move(item));
    }
    return true;
}

// The item at a position of this menu, or with a command anywhere below it.
MenuItem* FindItem(Menu& menu, UINT item, UINT flags)
{
    // A position counts every item of this menu, separators and pop-ups included, and does not
    // descend.
    if (flags & MF_BYPOSITION)
        return item < menu.items.size() ? &menu.items[item] : nullptr;
    // By command the search is depth first in item order, so of two items with the same id the
    // earlier one is found. The pointer is into the items vector and must be used before anything
    // is appended.
    for (MenuItem& candidate : menu.items) {
        if (candidate.submenu != nullptr) {
            if (auto sub = MenuTable::Instance().Find(candidate.submenu))
                if (MenuItem* found = FindItem(*sub, item, flags))
                    return found;
            continue;
        }
        // Separators are passed over because theirs is usually id 0, which would otherwise answer
        // a search for command 0.
        if (!candidate.IsSeparator() && candidate.id == item)
            return &candidate;
    }
    return nullptr;
}

// Climbs the holder links from the first menu to the root. If A holds B, HoldsOrIs(B, A) visits B,
// then A, and returns true, so AppendMenu refuses to put A under B and no cycle forms.
bool HoldsOrIs(HMENU ancestor, HMENU menu)
{
    for (HMENU at = ancestor; at != nullptr;) {
        if (at == menu)
            return true;
        auto object = MenuTable::Instance().Find(at);
        at = object ? object->holder : nullptr;
    }
    return false;
}

} // namespace

HMENU LoadMenu(HINSTANCE instance, LPCWSTR name)
{
    auto bytes = ce::resources::Find(instance, name, RT_MENU);
    if (bytes.empty())
        return nullptr;
    auto items = ce::menus::ReadMenuTemplate(bytes);
    if (!items) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Owns the tree while it is filled, so an early return destroys what was built. Release then
    // hands it to the caller.
    ce::menus::OwnedMenu menu(NewMenu());
    if (!menu || !Fill(menu.Get(), *items))
        return nullptr;
    return menu.Release();
}

HMENU CreateMenu()
{
    return NewMenu();
}

HMENU CreatePopupMenu()
{
    return NewMenu();
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text)
{
    auto object = FindMenu(menu);
    if (!object)
        return FALSE;
    // A null text or an integer resource value must not be read as a string, so both give an empty
    // text.
    MenuItem added{text != nullptr && !IS_INTRESOURCE(text) ? std::u16string(text) : std::u16string(), 0,
                   flags & kKeptFlags, nullptr};
    if (flags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(item);
        auto subObject = FindMenu(sub);
        if (!subObject)
            return FALSE;
        // A menu has at most one holder, or it would be released twice. Both tests come before the
        // first change, so a refusal leaves the two menus as they were.
        if (subObject->holder != nullptr || HoldsOrIs(menu, sub)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        subObject->holder = menu;
        added.submenu = sub;
    } else {
        // The id keeps only the low 32 bits of the pointer-sized argument.
        added.id = static_cast<UINT>(item);
    }
    object->items.push_back(std::move(added));
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    auto object = FindMenu(menu);
    // The sign is tested before the cast, which would turn -1 into a huge index. A bad position
    // returns null without setting the last error.
    if (!object || position < 0 || static_cast<std::size_t>(position) >= object->items.size())
        return nullptr;
    return object->items[static_cast<std::size_t>(position)].submenu;
}

int GetMenuItemCount(HMENU menu)
{
    auto object = FindMenu(menu);
    return object ? static_cast<int>(object->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    auto object = FindMenu(menu);
    if (!object || position < 0 || static_cast<std::size_t>(position) >= object->items.size())
        return kNoItem;
    const MenuItem& item = object->items[static_cast<std::size_t>(position)];
    return item.submenu != nullptr ? kNoItem : item.id;
}

BOOL DestroyMenu(HMENU menu)
{
    auto object = FindMenu(menu);
    if (!object)
        return FALSE;
    // A held pop-up goes with its holder, so that each handle is released once.
    if (object->holder != nullptr && MenuTable::Instance().Find(object->holder)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Takes the whole tree below with it, so handles of its pop-ups are stale from here on.
    MenuTable::Instance().Remove(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    // Asks the table directly rather than through FindMenu, so a false answer leaves the last
    // error alone.
    return MenuTable::Instance().Find(menu) ? TRUE : FALSE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    auto object = FindMenu(menu);
    // The one argument carries both the lookup mode (MF_BYPOSITION) and the new state.
    MenuItem* found = object ? FindItem(*object, item, enable) : nullptr;
    if (found == nullptr)
        return -1;
    UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
    // Both state bits are replaced and the rest kept: flags 0x0009 (checked, grayed) with
    // MF_DISABLED become 0x000A, and the call returns 1.
    found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    auto object = FindMenu(menu);
    MenuItem* found = object ? FindItem(*object, item, check) : nullptr;
    if (found == nullptr)
        return kNoItem;
    DWORD previous = found->flags & MF_CHECKED;
    // Only the check bit changes. Passing MF_UNCHECKED, which is 0, clears it.
    found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}
