// PNG files and PNG-encoded icon images, through libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "drawing/dib.h"
#include "drawing/surface.h"

namespace ce::gdi {

// Writes the surface as an opaque RGB PNG; false when the file cannot be written.
bool WritePng(const Surface& surface, const std::filesystem::path& path);
// Reads a PNG, its alpha dropped; nothing when it cannot be read.
std::optional<Surface> ReadPng(const std::filesystem::path& path);
// Decodes PNG bytes into pixels with alpha.
std::optional<DibImage> DecodePng(std::span<const std::uint8_t> bytes);
bool IsPng(std::span<const std::uint8_t> bytes);

} // namespace ce::gdi
