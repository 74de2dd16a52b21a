// The standard menu template: a header, then the items of each level in
// order, MF_END on the last item of every level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cerc {

struct MenuItem {
    std::u16string text;
    std::uint16_t id = 0;
    // MF_GRAYED, MF_CHECKED and the like; MF_POPUP and MF_END are added.
    std::uint16_t flags = 0;
    bool popup = false;
    std::vector<MenuItem> children;
};

namespace menu_flag {
constexpr std::uint16_t grayed = 0x0001;
constexpr std::uint16_t inactive = 0x0002;
constexpr std::uint16_t checked = 0x0008;
constexpr std::uint16_t popup = 0x0010;
constexpr std::uint16_t menuBarBreak = 0x0020;
constexpr std::uint16_t menuBreak = 0x0040;
constexpr std::uint16_t end = 0x0080;
constexpr std::uint16_t help = 0x4000;
} // namespace menu_flag

std::vector<std::uint8_t> EncodeMenu(const std::vector<MenuItem>& items);

} // namespace cerc
