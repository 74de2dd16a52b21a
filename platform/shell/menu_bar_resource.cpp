/*
 * Decodes a menu bar resource from raw bytes into a menu id and a list of buttons, checking the
 * length once before any button is read.
 */
#include "shell/menu_bar_resource.h"

#include <cstring>

namespace ce::shell {

namespace {

constexpr std::size_t kWordsPerButton = 6;

WORD WordAt(std::span<const std::byte> bytes, std::size_t index)
{
    // Copied bytewise because the span need not be aligned for a WORD.
    WORD value;
    std::memcpy(&value, bytes.data() + 2 * index, 2);
    return value;
}

} // namespace

std::optional<MenuBarResource> ReadMenuBarResource(std::span<const std::byte> bytes)
{
    std::size_t words = bytes.size() / 2;
    if (words < 2)
        return std::nullopt;
    MenuBarResource resource;
    resource.menuId = WordAt(bytes, 0);
    std::size_t count = WordAt(bytes, 1);
    // Two buttons need 2 + 2 * 6 = 14 words, or 28 bytes; anything beyond that is ignored.
    if (words < 2 + count * kWordsPerButton)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = 2 + i * kWordsPerButton;
        // The image is signed: the word 0xFFFE must become -2, which is I_IMAGENONE, not 65534.
        resource.buttons.push_back(MenuBarButton{static_cast<SHORT>(WordAt(bytes, at)), WordAt(bytes, at + 1),
                                                 WordAt(bytes, at + 2), WordAt(bytes, at + 3), WordAt(bytes, at + 4),
                                                 WordAt(bytes, at + 5)});
    }
    return resource;
}

} // namespace ce::shell
