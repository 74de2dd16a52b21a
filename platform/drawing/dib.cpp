/*
 * Decodes device-independent bitmaps held in memory into top-down 0xAARRGGBB pixels. ReadLayout
 * checks the header and works out masks, palette and where the pixels start; ReadColorRows then
 * unpacks the rows. DecodeDib takes every stored row as colour, while DecodeIconDib takes half of
 * them and reads a one-bit mask after those. Input that fails a check gives an empty result.
 */
#include "drawing/dib.h"

#include <bit>
#include <cstdlib>

namespace ce::gdi {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitfields = 3;
// 8192 by 8192 pixels is exactly this limit and still passes.
constexpr std::int64_t kMaxPixels = 1 << 26; // refuses absurd sizes before allocating

// Builds a little-endian value byte by byte, so the offset needs no alignment. Neither this nor
// Read16 checks the length; callers must do so first.
std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

struct Layout {
    int width = 0;
    int rows = 0; // rows stored, whatever part of them is colour
    bool topDown = false;
    int bitCount = 0;
    // In the order red, green, blue. These defaults serve 32-bit images that bring no masks of
    // their own.
    std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    std::vector<std::uint32_t> palette;
    std::size_t pixelOffset = 0;
};

// Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 gives
// 8 words, so 32 bytes for 30 bytes of pixels.
std::size_t Stride(int width, int bitCount)
{
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

std::optional<Layout> ReadLayout(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kInfoHeaderSize)
        return std::nullopt;
    const std::uint32_t headerSize = Read32(bytes, 0);
    if (headerSize < kInfoHeaderSize || headerSize > bytes.size())
        return std::nullopt;
    Layout layout;
    layout.width = static_cast<std::int32_t>(Read32(bytes, 4));
    const auto height = static_cast<std::int32_t>(Read32(bytes, 8));
    layout.bitCount = Read16(bytes, 14);
    const std::uint32_t compression = Read32(bytes, 16);
    const std::uint32_t colorsUsed = Read32(bytes, 32);
    // INT32_MIN is refused because its absolute value does not fit an int, which std::abs below
    // would need.
    if (layout.width <= 0 || height == 0 || height == INT32_MIN)
        return std::nullopt;
    // A negative height means that the top row is stored first.
    layout.topDown = height < 0;
    layout.rows = std::abs(height);
    if (static_cast<std::int64_t>(layout.width) * layout.rows > kMaxPixels)
        return std::nullopt;
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != kCompressionRgb)
            return std::nullopt;
        break;
    case 16:
        // Without bitfields, 16-bit pixels have five bits per channel; the compression check is
        // shared with the 32-bit case.
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
        [[fallthrough]];
    case 32:
        if (compression != kCompressionRgb && compression != kCompressionBitfields)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    std::size_t at = headerSize;
    if (compression == kCompressionBitfields) {
        // After a 40-byte header the three masks stand on their own, so whatever follows starts 12
        // bytes later.
        if (headerSize == kInfoHeaderSize) {
            if (bytes.size() < at + 12)
                return std::nullopt;
            for (int i = 0; i < 3; ++i)
                layout.masks[i] = Read32(bytes, at + 4 * i);
            at += 12;
        } else {
            // Later headers carry the masks inside themselves.
            for (int i = 0; i < 3; ++i)
                layout.masks[i] = Read32(bytes, kInfoHeaderSize + 4 * i);
        }
    }
    if (layout.bitCount <= 8) {
        const std::uint32_t maxColors = 1u << layout.bitCount;
        // Zero means a full palette, such as 16 entries for 4 bits. A shorter palette is accepted,
        // and ReadColorRows turns indexes beyond it into black.
        const std::uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
        if (count > 256 || bytes.size() < at + 4 * std::size_t(count))
            return std::nullopt;
        // Entries are stored blue, green, red and a spare byte, so a little-endian read already
        // gives 0x00RRGGBB once the top byte is dropped.
        for (std::uint32_t i = 0; i < count; ++i)
            layout.palette.push_back(Read32(bytes, at + 4 * i) & 0xFFFFFFu);
        at += 4 * std::size_t(count);
    }
    layout.pixelOffset = at;
    return layout;
}

// Scales a masked channel to 0..255.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask)
{
    // An empty mask has no lowest bit to shift to and would make the division below divide by
    // zero.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // With mask 0x03E0 the shift is 5 and max is 31, so a stored 16 becomes 16 * 255 / 31 = 131
    // and a stored 31 becomes 255.
    return ((value & mask) >> shift) * 255 / max;
}

// Reads colour rows [0, rows) of the layout into top-down 0xAARRGGBB pixels.
bool ReadColorRows(std::span<const std::uint8_t> bytes, const Layout& layout, int rows, DibImage& image)
{
    const std::size_t stride = Stride(layout.width, layout.bitCount);
    // This one check covers all the row reads below, which do no checks of their own.
    if (bytes.size() < layout.pixelOffset + stride * rows)
        return false;
    image.width = layout.width;
    image.height = rows;
    image.argb.assign(static_cast<std::size_t>(layout.width) * rows, 0);
    bool anyAlpha = false;
    for (int stored = 0; stored < rows; ++stored) {
        // Bottom-up images are flipped here: of three rows, the first one stored goes to y = 2.
        const int y = layout.topDown ? stored : rows - 1 - stored;
        const std::uint8_t* row = bytes.data() + layout.pixelOffset + stride * stored;
        std::uint32_t* out = image.argb.data() + static_cast<std::size_t>(y) * layout.width;
        for (int x = 0; x < layout.width; ++x) {
            std::uint32_t pixel = 0;
            switch (layout.bitCount) {
            case 1:
            case 4:
            case 8: {
                const int bitsAt = x * layout.bitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
                const int shift = 8 - layout.bitCount - (bitsAt % 8);
                const unsigned index = (row[bitsAt / 8] >> shift) & ((1u << layout.bitCount) - 1);
                pixel = index < layout.palette.size() ? layout.palette[index] : 0;
                break;
            }
            case 16: {
                const std::uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
                pixel =
                    Channel(v, layout.masks[0]) << 16 | Channel(v, layout.masks[1]) << 8 | Channel(v, layout.masks[2]);
                break;
            }
            case 24:
                pixel = std::uint32_t(row[3 * x]) | std::uint32_t(row[3 * x + 1]) << 8 |
                        std::uint32_t(row[3 * x + 2]) << 16;
                break;
            case 32: {
                const std::uint32_t v = std::uint32_t(row[4 * x]) | std::uint32_t(row[4 * x + 1]) << 8 |
                                        std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 3]) << 24;
                // The top byte is kept as alpha unscaled, whatever the masks say.
                pixel = Channel(v, layout.masks[0]) << 16 | Channel(v, layout.masks[1]) << 8 |
                        Channel(v, layout.masks[2]) | (v & 0xFF000000u);
                anyAlpha = anyAlpha || (v >> 24) != 0;
                break;
            }
            }
            out[x] = pixel;
        }
    }
    // A 32-bit image whose top bytes are all zero counts as having no alpha, rather than as wholly
    // transparent.
    image.hasAlpha = layout.bitCount == 32 && anyAlpha;
    return true;
}

} // namespace

std::optional<DibImage> DecodeDib(std::span<const std::uint8_t> bytes)
{
    const auto layout = ReadLayout(bytes);
    if (!layout)
        return std::nullopt;
    DibImage image;
    if (!ReadColorRows(bytes, *layout, layout->rows, image))
        return std::nullopt;
    return image;
}

std::optional<DibImage> DecodeIconDib(std::span<const std::uint8_t> bytes)
{
    auto layout = ReadLayout(bytes);
    // An icon's stored height counts colour and mask rows together, so 64 rows make an icon 32
    // high; an odd count cannot be halved, and top-down icons are refused.
    if (!layout || layout->topDown || layout->rows % 2 != 0)
        return std::nullopt;
    const int height = layout->rows / 2;
    DibImage image;
    if (!ReadColorRows(bytes, *layout, height, image))
        return std::nullopt;
    // The AND mask follows the colour rows, bottom-up, one bit per pixel.
    const std::size_t maskOffset = layout->pixelOffset + Stride(layout->width, layout->bitCount) * height;
    // Mask rows are padded like colour rows: 48 pixels need 6 bytes but take 8.
    const std::size_t maskStride = Stride(layout->width, 1);
    image.mask.assign(static_cast<std::size_t>(layout->width) * height, 0);
    if (bytes.size() < maskOffset + maskStride * height) {
        // Alpha images may leave the mask out; others are truncated.
        if (!image.hasAlpha)
            return std::nullopt;
        // The mask stays all zeros here, at full size, so it can still be indexed like a stored
        // one.
        return image;
    }
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;
        const std::uint8_t* row = bytes.data() + maskOffset + maskStride * stored;
        // The highest bit of each byte is the leftmost pixel, so x = 0 reads bit 7 and x = 9 reads
        // bit 6 of the second byte.
        for (int x = 0; x < layout->width; ++x)
            image.mask[static_cast<std::size_t>(y) * layout->width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return image;
}

} // namespace ce::gdi
