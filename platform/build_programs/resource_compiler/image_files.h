// Icon (.ico) and bitmap (.bmp) files, read into the parts that resources hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "token.h"

namespace cerc {

struct IconImage {
    std::uint8_t width = 0, height = 0, colorCount = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::vector<std::uint8_t> bytes;
};

// The images of an icon file; throws CompileError at `where` when the file
// cannot be read or is not an icon file.
std::vector<IconImage> ReadIconFile(const std::filesystem::path& file, const Location& where);

// The icon group directory (GRPICONDIR) for images stored as RT_ICON
// resources firstId, firstId + 1, ...
std::vector<std::uint8_t> EncodeIconGroup(const std::vector<IconImage>& images, std::uint16_t firstId);

// A bitmap file without its 14-byte file header.
std::vector<std::uint8_t> ReadBitmapFile(const std::filesystem::path& file, const Location& where);

} // namespace cerc
