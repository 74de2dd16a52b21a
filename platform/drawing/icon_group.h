// Icon and cursor group directories (RT_GROUP_ICON, RT_GROUP_CURSOR): a
// header of reserved, type and count words, then 14-byte entries that end in
// the resource number of each image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ce::gdi {

// The icon size of the Pocket PC, for wanted sizes of 0.
constexpr int kSystemIconSize = 32;

// The resource number of the image closest to the wanted size, preferring
// more colours between equally close ones; nothing for a malformed directory.
std::optional<std::uint16_t> PickIconFromGroup(std::span<const std::uint8_t> directory, bool icon, int width,
                                               int height);

} // namespace ce::gdi
