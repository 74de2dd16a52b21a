/*
 * Picks a check by the resource's ordinal type, parses the bytes with the platform's reader,
 * copies the result field by field into the compiler's structures and compares their encoding with
 * the input. Each check gives nothing on a match and a short reason otherwise. The copy has to
 * carry over what the encoder writes, or a correct template would be reported as different.
 */
#include "template_round_trip.h"

#include <cstddef>
#include <span>

#include "dialog_template.h"
#include "menu_template.h"
#include "menus/menu_template.h"
#include "windows/dialog_template.h"

namespace round_trip {
namespace {

// An ordinal of 0 means the name is held as text, so a name with neither becomes empty text.
cerc::NameOrOrdinal FromTemplate(const ce::windows::TemplateName& name)
{
    return name.ordinal != 0 ? cerc::NameOrOrdinal::Ordinal(name.ordinal) : cerc::NameOrOrdinal::Text(name.text);
}

std::optional<std::string> DialogMismatch(const std::vector<std::uint8_t>& bytes)
{
    const auto read = ce::windows::ParseDialogTemplate(bytes.data(), bytes.size());
    if (!read)
        return "the dialog reader refuses the template";
    cerc::DialogTemplate dialog;
    dialog.style = read->style;
    dialog.exStyle = read->exStyle;
    dialog.x = read->x;
    dialog.y = read->y;
    dialog.cx = read->cx;
    dialog.cy = read->cy;
    dialog.menu = FromTemplate(read->menu);
    dialog.className = FromTemplate(read->windowClass);
    dialog.caption = read->title;
    dialog.pointSize = read->pointSize;
    dialog.face = read->faceName;
    for (const auto& item : read->items) {
        // The control built below has no place for creation data, so its presence gets its own
        // reason instead of showing up as a byte difference.
        if (!item.creationData.empty())
            return "a control reads back with creation data";
        dialog.controls.push_back(cerc::DialogControl{item.style, item.exStyle, item.x, item.y, item.cx, item.cy,
                                                      item.id, FromTemplate(item.windowClass),
                                                      FromTemplate(item.title)});
    }
    if (cerc::EncodeDialog(dialog) != bytes)
        return "the dialog reads back differently";
    return std::nullopt;
}

std::vector<cerc::MenuItem> FromTemplate(const std::vector<ce::menus::TemplateItem>& items)
{
    std::vector<cerc::MenuItem> out;
    for (const auto& item : items) {
        cerc::MenuItem converted;
        converted.text = item.text;
        converted.id = item.id;
        converted.popup = (item.flags & cerc::menu_flag::popup) != 0;
        // The popup bit lives on in its own field. The end bit is dropped, which leaves the
        // encoder to work out from the nested lists where each one ends.
        converted.flags = static_cast<std::uint16_t>(item.flags & ~(cerc::menu_flag::popup | cerc::menu_flag::end));
        converted.children = FromTemplate(item.children);
        out.push_back(std::move(converted));
    }
    return out;
}

std::optional<std::string> MenuMismatch(const std::vector<std::uint8_t>& bytes)
{
    const auto read = ce::menus::ReadMenuTemplate(std::as_bytes(std::span(bytes)));
    if (!read)
        return "the menu reader refuses the template";
    if (cerc::EncodeMenu(FromTemplate(*read)) != bytes)
        return "the menu reads back differently";
    return std::nullopt;
}

} // namespace

std::optional<std::string> Mismatch(const cerc::Resource& resource)
{
    // A type given by name is passed over, so nothing returned here can also mean that the bytes
    // were not checked.
    if (!resource.type.isOrdinal)
        return std::nullopt;
    if (resource.type.ordinal == cerc::type::dialog)
        return DialogMismatch(resource.bytes);
    if (resource.type.ordinal == cerc::type::menu)
        return MenuMismatch(resource.bytes);
    return std::nullopt;
}

} // namespace round_trip
