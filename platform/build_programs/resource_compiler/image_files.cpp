/*
 * Splits icon files into separate images, builds the group directory that refers to those images
 * by resource id, and strips bitmap files down to what a resource stores. The readers check sizes
 * before they index into the data and report a malformed file through Fail at the caller's
 * location.
 */
#include "image_files.h"

#include "byte_writer.h"
#include "diagnostic.h"
#include "read_file.h"

namespace cerc {
namespace {

// Reads little-endian, so bytes 34 12 give 0x1234. There is no bounds check: the caller must know
// that at + 1 is inside the data.
std::uint16_t WordAt(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t DwordAt(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return WordAt(data, at) | (static_cast<std::uint32_t>(WordAt(data, at + 2)) << 16);
}

} // namespace

std::vector<IconImage> ReadIconFile(const std::filesystem::path& file, const Location& where)
{
    const auto data = ReadRawFile(file, where);
    const std::string bad = "'" + file.string() + "' is not an icon file";
    constexpr std::size_t headerSize = 6, entrySize = 16;
    if (data.size() < headerSize || WordAt(data, 0) != 0 || WordAt(data, 2) != 1)
        Fail(where, bad);
    const std::size_t count = WordAt(data, 4);
    // The whole directory must be present before any entry is read; two images need 6 + 2 * 16 =
    // 38 bytes.
    if (count == 0 || data.size() < headerSize + count * entrySize)
        Fail(where, bad);
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = headerSize + i * entrySize;
        const std::uint32_t size = DwordAt(data, entry + 8);
        const std::uint32_t offset = DwordAt(data, entry + 12);
        // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids a
        // 32-bit overflow in offset + size.
        if (offset > data.size() || size > data.size() - offset || size == 0)
            Fail(where, bad + ": image " + std::to_string(i) + " lies outside the file");
        IconImage image;
        image.width = data[entry];
        image.height = data[entry + 1];
        image.colorCount = data[entry + 2];
        image.planes = WordAt(data, entry + 4);
        image.bitCount = WordAt(data, entry + 6);
        image.bytes.assign(data.begin() + offset, data.begin() + offset + size);
        // Files often leave planes and depth zero; the image header has them.
        if ((image.planes == 0 || image.bitCount == 0) && size >= 16 && DwordAt(image.bytes, 0) == 40) {
            // An image that starts with 40, the size of a BITMAPINFOHEADER, has these fields at
            // offsets 12 and 14. Both are replaced even if only one was zero; other images, such
            // as PNG data, keep the directory's values.
            image.planes = WordAt(image.bytes, 12);
            image.bitCount = WordAt(image.bytes, 14);
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<std::uint8_t> EncodeIconGroup(const std::vector<IconImage>& images, std::uint16_t firstId)
{
    ByteWriter out;
    out.Word(0); // reserved
    out.Word(1); // icons, not cursors
    out.Word(static_cast<std::uint16_t>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        out.Byte(image.width);
        out.Byte(image.height);
        out.Byte(image.colorCount);
        out.Byte(0);
        out.Word(image.planes);
        out.Word(image.bitCount);
        out.Dword(static_cast<std::uint32_t>(image.bytes.size()));
        // Here the file's entry has a 4-byte offset; the group has a 2-byte id instead, making
        // entries 14 bytes. Ids follow image order, so the images must be stored in that same
        // order: firstId 5 with three images means 5, 6 and 7.
        out.Word(static_cast<std::uint16_t>(firstId + i));
    }
    return out.Take();
}

std::vector<std::uint8_t> ReadBitmapFile(const std::filesystem::path& file, const Location& where)
{
    auto data = ReadRawFile(file, where);
    constexpr std::size_t fileHeaderSize = 14;
    // A file of exactly 14 bytes is refused too, so the result is never empty.
    if (data.size() <= fileHeaderSize || data[0] != 'B' || data[1] != 'M')
        Fail(where, "'" + file.string() + "' is not a bitmap file");
    data.erase(data.begin(), data.begin() + fileHeaderSize);
    return data;
}

} // namespace cerc
