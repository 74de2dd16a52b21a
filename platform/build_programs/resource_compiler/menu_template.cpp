/*
 * Turns a tree of menu items into template bytes, depth first: the record of a pop-up is followed
 * at once by its children, and only then by the next item of its own level.
 */
#include "menu_template.h"

#include "byte_writer.h"

namespace cerc {
namespace {

void EncodeLevel(const std::vector<MenuItem>& items, ByteWriter& out)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        std::uint16_t flags = item.flags;
        if (item.popup)
            flags |= menu_flag::popup;
        // Decided by position alone, so a pop-up that comes last carries both bits, 0x0090.
        if (i + 1 == items.size())
            flags |= menu_flag::end;
        out.Word(flags);
        // A pop-up has no id word; its text follows the flags directly.
        if (!item.popup)
            out.Word(item.id);
        out.Text(item.text);
        if (item.popup)
            EncodeLevel(item.children, out);
    }
}

} // namespace

std::vector<std::uint8_t> EncodeMenu(const std::vector<MenuItem>& items)
{
    ByteWriter out;
    out.Word(0); // version
    out.Word(0); // offset of the items after the header
    EncodeLevel(items, out);
    return out.Take();
}

} // namespace cerc
