// Reading the menu bar resource (RCDATA, every field a word): the menu id,
// the button count, then per button image, command, state, style, label
// string id (0 for none) and the index of its pop-up in the menu.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "windef.h"

namespace ce::shell {

struct MenuBarButton {
    int image = 0; // I_IMAGENONE for none
    WORD command = 0;
    WORD state = 0;
    WORD style = 0;
    WORD labelId = 0;
    WORD popupIndex = 0;
};

struct MenuBarResource {
    WORD menuId = 0;
    std::vector<MenuBarButton> buttons;
};

// Nothing when the bytes are shorter than the count of buttons says.
std::optional<MenuBarResource> ReadMenuBarResource(std::span<const std::byte> bytes);

} // namespace ce::shell
