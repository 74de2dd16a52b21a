// Menu templates from the fixture script, read back into their items.
#include <gtest/gtest.h>

#include <vector>

#include "byte_reader.h"
#include "resources/find.h"
#include "windows.h"

namespace {

using resource_tests::ByteReader;

constexpr WORD popup = 0x10, end = 0x80, grayed = 0x01, checked = 0x08;
// A stored id is an unsigned WORD widened to int, so it lies in 0 to 65535 and cannot equal -1,
// not even the 65535 in menu 108.
constexpr int none = -1; // pop-ups have no id

struct Item {
    int depth;
    WORD flags;
    int id;
    std::u16string text;
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Item's namespace. The
// cast to char suits the ASCII texts of the table.
void PrintTo(const Item& item, std::ostream* out)
{
    *out << "{depth " << item.depth << ", flags " << item.flags << ", id " << item.id << ", "
         << std::string(item.text.begin(), item.text.end()) << "}";
}

// Items in order, each level ending at the item with MF_END.
void ReadLevel(ByteReader& in, int depth, std::vector<Item>& items)
{
    for (;;) {
        const WORD flags = in.Word();
        // A pop-up's text follows its flags directly. Reading an id there would shift everything
        // after it by two bytes.
        const int id = (flags & popup) ? none : in.Word();
        items.push_back(Item{depth, flags, id, in.Text()});
        if (flags & popup)
            ReadLevel(in, depth + 1, items);
        // The flags tested are this item's own, after its children were read. In menu 102, "Deep"
        // ends depth 2, then "More" ends depth 1, then the untitled pop-up ends depth 0. The
        // overrun check ends a level whose data lacks an end flag.
        if ((flags & end) || in.overrun())
            return;
    }
}

struct Menu {
    WORD id;
    std::vector<Item> items;
};

// Items stand in template order, a pop-up before its children, so depth alone tells whose child an
// item is.
const Menu menus[] = {
    {102,
     {
         {0, popup, none, u"Help"},
         {1, 0, 40010, u"About"},
         {1, end, 0, u""},
         {0, popup | end, none, u""},
         {1, grayed, 40015, u"Disconnect"},
         {1, popup | checked | end, none, u"More"},
         {2, checked | grayed | end, 40016, u"Deep"},
     }},
    {108,
     {
         {0, popup | end, none, u"Dummy Popup"},
         {1, end, 65535, u"Disconnect"},
     }},
};

void PrintTo(const Menu& menu, std::ostream* out)
{
    *out << "menu " << menu.id;
}

class MenuTemplate : public testing::TestWithParam<Menu> {};

TEST_P(MenuTemplate, HasHeaderItemsAndEndFlags)
{
    const auto bytes = ce::resources::Find(nullptr, MAKEINTRESOURCE(GetParam().id), RT_MENU);
    ASSERT_FALSE(bytes.empty());
    ByteReader in(bytes);
    EXPECT_EQ(in.Word(), 0) << "version";
    EXPECT_EQ(in.Word(), 0) << "offset";
    std::vector<Item> items;
    ReadLevel(in, 0, items);
    EXPECT_EQ(items, GetParam().items);
    EXPECT_FALSE(in.overrun());
    // Together with the overrun check this shows that the items fill the resource exactly, neither
    // short nor followed by extra bytes.
    EXPECT_TRUE(in.AtEnd());
}

INSTANTIATE_TEST_SUITE_P(Fixture, MenuTemplate, testing::ValuesIn(menus),
                         [](const auto& info) { return "menu_" + std::to_string(info.param.id); });

} // namespace
