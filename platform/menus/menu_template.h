// Reading the binary menu template that the resource compiler writes:
// a header of two words (version 0, offset to the first item), then items
// of a flags word, an id word unless MF_POPUP, and UTF-16 text; each level
// ends with the item that has MF_END, and a pop-up's items follow it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "windef.h"

namespace ce::menus {

struct TemplateItem {
    WORD flags = 0; // as written, MF_END included
    WORD id = 0;
    std::u16string text;
    std::vector<TemplateItem> children; // a pop-up's items
};

// The top-level items, or nothing when the bytes are not a whole template.
std::optional<std::vector<TemplateItem>> ReadMenuTemplate(std::span<const std::byte> bytes);

} // namespace ce::menus
