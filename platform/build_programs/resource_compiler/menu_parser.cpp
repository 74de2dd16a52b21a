// MENU statements: nested POPUP blocks, MENUITEM and MENUITEM SEPARATOR.
#include "diagnostic.h"
#include "parser.h"
#include "text.h"

namespace cerc {
namespace {

// The platform reads pop-ups nested at most this deep.
constexpr int maxPopupDepth = 16;

// The script's word for one menu option and the bit it sets in the item's flags.
struct Option {
    std::string_view keyword;
    std::uint16_t flag;
};

constexpr Option options[] = {
    {"GRAYED", menu_flag::grayed},       {"INACTIVE", menu_flag::inactive},
    {"CHECKED", menu_flag::checked},     {"MENUBARBREAK", menu_flag::menuBarBreak},
    {"MENUBREAK", menu_flag::menuBreak}, {"HELP", menu_flag::help},
};

// Returns null for anything but an option name. MenuOptions relies on that both to stop at the
// next statement and to reject a bad word after a comma. A quoted "HELP" is a string token and so
// no option.
const Option* FindOption(const Token& token)
{
    if (token.kind != TokenKind::Identifier)
        return nullptr;
    for (const Option& option : options)
        if (EqualsIgnoringCase(token.text, option.keyword))
            return &option;
    return nullptr;
}

} // namespace

// Depth 0 is the menu itself, so a pop-up directly in it holds level 1. MenuItems also consumes
// the closing END.
void Parser::Menu(NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    SkipLanguage();
    cursor_.ExpectBlockStart();
    Add(NameOrOrdinal::Ordinal(type::menu), std::move(name), EncodeMenu(MenuItems(0)), where);
}

// The items of one level up to its END. A level needs an item, since the
// template marks the end of a level on its last item.
std::vector<MenuItem> Parser::MenuItems(int depth)
{
    std::vector<MenuItem> items;
    if (cursor_.IsKeyword("END") || cursor_.IsPunct('}'))
        Fail(cursor_.Peek().where, depth == 0 ? "a menu needs an item" : "a pop-up menu needs an item");
    while (!cursor_.AcceptBlockEnd()) {
        // Kept while the cursor moves on, so that the errors below point at the word that opens
        // the item.
        const Token& keyword = cursor_.Peek();
        MenuItem item;
        if (cursor_.AcceptKeyword("MENUITEM")) {
            // A separator keeps the defaults of MenuItem: no text, id 0 and no flags.
            if (!cursor_.AcceptKeyword("SEPARATOR")) {
                item.text = TemplateText(cursor_.ExpectString("menu item text"), "menu item text");
                cursor_.ExpectPunct(',');
                item.id = Word(cursor_.Peek().where, "menu item id");
                item.flags = MenuOptions();
            }
        } else if (cursor_.AcceptKeyword("POPUP")) {
            // This bounds the recursion here and in the encoder. An item at depth 15 may still
            // open a pop-up, whose items are at depth 16; a pop-up at depth 16 fails.
            if (depth + 1 > maxPopupDepth)
                Fail(keyword.where, "pop-up menus nested more than " + std::to_string(maxPopupDepth) + " deep");
            item.popup = true;
            item.text = TemplateText(cursor_.ExpectString("pop-up menu text"), "pop-up menu text");
            item.flags = MenuOptions();
            cursor_.ExpectBlockStart();
            item.children = MenuItems(depth + 1);
        } else if (keyword.kind == TokenKind::End) {
            // The tokens ran out inside the block, which is reported as such and not as an
            // unexpected word.
            Fail(keyword.where, "missing END of menu");
        } else {
            Fail(keyword.where, "expected MENUITEM or POPUP but found " + Describe(keyword));
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Commas between options may be left out: ", GRAYED, CHECKED" and "GRAYED CHECKED" both give
// 0x0001 | 0x0008 = 0x0009. Once a comma is read an option must follow, so a trailing comma is an
// error. Repeating an option changes nothing.
std::uint16_t Parser::MenuOptions()
{
    std::uint16_t flags = 0;
    while (cursor_.IsPunct(',') || FindOption(cursor_.Peek())) {
        cursor_.AcceptPunct(',');
        const Option* option = FindOption(cursor_.Peek());
        if (!option)
            Fail(cursor_.Peek().where, "expected a menu option but found " + Describe(cursor_.Peek()));
        cursor_.Next();
        flags |= option->flag;
    }
    return flags;
}

} // namespace cerc
