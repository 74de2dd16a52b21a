// The classic dialog template (DLGTEMPLATE and its DLGITEMTEMPLATE items).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource.h"

namespace cerc {

struct DialogControl {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    NameOrOrdinal className;
    NameOrOrdinal text;
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal className;
    std::u16string caption;
    // Written when the style has DS_SETFONT.
    std::uint16_t pointSize = 0;
    std::u16string face;
    std::vector<DialogControl> controls;
};

constexpr std::uint32_t dsSetFont = 0x40;

std::vector<std::uint8_t> EncodeDialog(const DialogTemplate& dialog);

} // namespace cerc
