/*
 * Moves pixels between PNG data and surfaces or icon images through libpng's simplified interface.
 * Each reader begins on its own PngImage, from a file or from memory, and then hands it to
 * FinishRead for the size check and the conversion. ReadPng copies the result into a Surface,
 * while DecodePng keeps it as an image with alpha. Failures come back as an empty optional or
 * false, with no error text.
 */
#include "drawing/png_io.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace ce::gdi {
namespace {

// Bounds the allocation in FinishRead: 16384 * 16384 pixels of 4 bytes are already 1 GiB.
constexpr std::uint32_t kMaxDimension = 16384;

// Owns a png_image between begin and finish, freeing libpng's state on every path.
class PngImage {
public:
    PngImage()
    {
        // libpng expects a zeroed structure with its version set before a read or write begins.
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* operator->() { return &image_; }
    png_image* get() { return &image_; }

private:
    png_image image_;
};

// Finishes a read begun on image into 0xAARRGGBB pixels (BGRA bytes in memory).
std::optional<std::vector<std::uint32_t>> FinishRead(PngImage& image)
{
    // The size comes from the PNG header, so it is checked before memory is reserved for it.
    if (image->width == 0 || image->height == 0 || image->width > kMaxDimension || image->height > kMaxDimension)
        return std::nullopt;
    // The format has to be chosen after begin, which fills in the file's own, and before finish.
    // The row stride of 0 below means tightly packed rows.
    image->format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(std::size_t(image->width) * image->height);
    if (!png_image_finish_read(image.get(), nullptr, pixels.data(), 0, nullptr))
        return std::nullopt;
    return pixels;
}

} // namespace

bool IsPng(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length test comes first, so short input is not read past its end.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool WritePng(const Surface& surface, const std::filesystem::path& path)
{
    PngImage image;
    image->width = static_cast<png_uint_32>(surface.Width());
    image->height = static_cast<png_uint_32>(surface.Height());
    // The surface's spare byte is not alpha, so the file gets none.
    image->format = PNG_FORMAT_BGR;
    const auto pixels = surface.Pixels();
    std::vector<std::uint8_t> bgr(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Packs each pixel into three bytes, blue first: 0x112233 becomes 33, 22, 11 in hex.
        bgr[3 * i] = pixels[i] & 0xFF;
        bgr[3 * i + 1] = (pixels[i] >> 8) & 0xFF;
        bgr[3 * i + 2] = (pixels[i] >> 16) & 0xFF;
    }
    return png_image_write_to_file(image.get(), path.c_str(), 0, bgr.data(), 0, nullptr) != 0;
}

std::optional<Surface> ReadPng(const std::filesystem::path& path)
{
    PngImage image;
    if (!png_image_begin_read_from_file(image.get(), path.c_str()))
        return std::nullopt;
    const auto pixels = FinishRead(image);
    if (!pixels)
        return std::nullopt;
    Surface surface(static_cast<int>(image->width), static_cast<int>(image->height));
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x)
            surface.Set(x, y, (*pixels)[std::size_t(y) * surface.Width() + x]);
    }
    return surface;
}

std::optional<DibImage> DecodePng(std::span<const std::uint8_t> bytes)
{
    PngImage image;
    if (!png_image_begin_read_from_memory(image.get(), bytes.data(), bytes.size()))
        return std::nullopt;
    auto pixels = FinishRead(image);
    if (!pixels)
        return std::nullopt;
    DibImage result;
    result.width = static_cast<int>(image->width);
    result.height = static_cast<int>(image->height);
    result.argb = std::move(*pixels);
    // True even for a PNG without alpha, because libpng then fills in 255 and each pixel counts as
    // opaque.
    result.hasAlpha = true;
    return result;
}

} // namespace ce::gdi
