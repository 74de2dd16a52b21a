/*
 * Checks how images get in and out: icons from DIB and PNG bytes, PNG files, bitmaps from packed
 * DIBs, and the choice of an entry in an icon group. Most inputs are built byte by byte, turned
 * into a handle, drawn or selected, and compared pixel by pixel with the formula that produced
 * them. Damaged data goes through the same entry points and must give a null handle or a zero id.
 * The DIB layout is header, palette if there is one, colour rows from the bottom up, and for icons
 * a 1-bit mask.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "drawing/png_io.h"
#include "drawing_support.h"

namespace {

using namespace drawing_test;

constexpr Pixel kGreen = 0x00FF00;

// Appends bottom-up rows of 24-bit colour, then the 1-bit AND mask.
std::vector<std::uint8_t> IconDib24(int size, Pixel (*color)(int x, int y), bool (*masked)(int x, int y))
{
    // An icon DIB states twice its real height, since the header counts the colour rows and the
    // mask rows together.
    auto bytes = InfoHeader(size, size * 2, 24);
    // Rows are padded to a multiple of 4 bytes: 16 pixels of 24 bits are 384 bits, which gives 48
    // bytes, while 3 pixels would take 9 bytes and be padded to 12.
    const int stride = ((size * 24 + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < size; ++x) {
            const Pixel p = color(x, y);
            // DIB pixels are stored blue first, so the low byte of the Pixel is written first.
            row[3 * x] = p & 0xFF;
            row[3 * x + 1] = (p >> 8) & 0xFF;
            row[3 * x + 2] = (p >> 16) & 0xFF;
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    // The mask has its own padding: 16 pixels need only 2 bytes, but the row takes 4.
    const int maskStride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            // The leftmost pixel is the highest bit. For x 10 this sets 0x80 >> 2, or 0x20, in
            // byte 1.
            if (masked(x, y))
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// Zero for the wanted width and height keeps the size stored in the image, so tests can compare
// pixels without scaling.
HICON IconFrom(std::vector<std::uint8_t>& bytes)
{
    return CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE, 0x00030000, 0, 0,
                                    LR_DEFAULTCOLOR);
}

TEST(Icons, AndMaskLeavesTheBackgroundAndXorInverts)
{
    // Left half red and opaque; right half masked, black except one white
    // pixel at the top right, which inverts the screen.
    auto bytes = IconDib24(
        16, [](int x, int y) -> Pixel { return x < 8 ? 0xFF0000 : (x == 15 && y == 0 ? 0xFFFFFF : 0); },
        [](int x, int) { return x >= 8; });
    const HICON icon = IconFrom(bytes);
    ASSERT_NE(icon, nullptr);
    SurfaceDC target(30, 30, kGreen);
    // Drawing at (4,2) with zero width and height uses the icon's own 16x16 size, so the loop
    // below maps back by subtracting 4 and 2.
    ASSERT_TRUE(DrawIconEx(target.dc(), 4, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const int ix = x - 4;
            const int iy = y - 2;
            Pixel expected = kGreen;
            if (ix >= 0 && ix < 8 && iy >= 0 && iy < 16)
                expected = 0xFF0000;
            // A masked pixel is XORed with the background: black leaves green as it is, while
            // white turns 0x00FF00 into 0xFF00FF.
            if (ix == 15 && iy == 0)
                expected = kGreen ^ 0xFFFFFF;
            ASSERT_EQ(target.At(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(Icons, AlphaImageBlendsOverTheBackground)
{
    // Rows: transparent, opaque red, half red, opaque blue.
    const std::uint8_t alphas[4] = {0, 255, 128, 255};
    const Pixel colors[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF};
    // Height 8 stands for 4 colour rows plus 4 mask rows.
    auto bytes = InfoHeader(4, 8, 32);
    // Rows go in from the bottom up, so alphas[0] and colors[0] describe the top row on screen.
    // Alpha sits in the top byte and is therefore the last byte of each little-endian pixel.
    for (int y = 3; y >= 0; --y) {
        for (int x = 0; x < 4; ++x)
            Append32(bytes, colors[y] | std::uint32_t(alphas[y]) << 24);
    }
    for (int y = 0; y < 4; ++y)
        Append32(bytes, 0); // AND mask: nothing masked
    const HICON icon = IconFrom(bytes);
    ASSERT_NE(icon, nullptr);
    SurfaceDC target(4, 4, kGreen);
    ASSERT_TRUE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(target.At(1, 0), kGreen);
    EXPECT_EQ(target.At(1, 1), 0xFF0000u);
    EXPECT_EQ(target.At(1, 3), 0x0000FFu);
    // With alpha 128 of 255, red becomes 128 and the green background keeps 127. The tolerance of
    // 2 allows for different rounding in the blend.
    const Pixel half = target.At(1, 2);
    EXPECT_NEAR(int(half >> 16), 128, 2);
    EXPECT_NEAR(int((half >> 8) & 0xFF), 127, 2);
    EXPECT_EQ(half & 0xFF, 0u);
    DestroyIcon(icon);
}

TEST(Icons, PngImageDrawsItsPixels)
{
    Surface source(3, 2);
    const Pixel pixels[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    for (int i = 0; i < 6; ++i)
        source.Set(i % 3, i / 3, pixels[i]);
    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::path(testing::TempDir()) / ("drawing_icon_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(ce::gdi::WritePng(source, path));
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);

    const HICON icon = IconFrom(bytes);
    ASSERT_NE(icon, nullptr);
    SurfaceDC target(5, 4, kGreen);
    ASSERT_TRUE(DrawIconEx(target.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // Index i is column i % 3 and row i / 3, moved by the drawing position (1,1): i 4 is source
    // (1,1) and lands on (2,2).
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target.At(1 + i % 3, 1 + i / 3), pixels[i]);
    EXPECT_EQ(target.At(0, 0), kGreen);
    EXPECT_EQ(target.At(4, 3), kGreen);
    DestroyIcon(icon);
}

TEST(Png, WrittenFileReadsBackTheSamePixels)
{
    Surface source(7, 5);
    for (int y = 0; y < 5; ++y) {
        // Red is 16 times x, blue is x and green depends on y, so swapped channels or mixed-up
        // rows would show. For x 6 and y 4 the value is 0x608C06.
        for (int x = 0; x < 7; ++x)
            source.Set(x, y, static_cast<Pixel>(x * 0x100001 + y * 0x2300));
    }
    const auto path =
        std::filesystem::path(testing::TempDir()) / ("drawing_roundtrip_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(ce::gdi::WritePng(source, path));
    const auto read = ce::gdi::ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->Width(), 7);
    ASSERT_EQ(read->Height(), 5);
    EXPECT_TRUE(std::equal(read->Pixels().begin(), read->Pixels().end(), source.Pixels().begin()));
    // Writing into a folder that does not exist must come back as false.
    EXPECT_FALSE(ce::gdi::WritePng(source, "/nonexistent-folder/x.png"));
}

// Gives 16 distinct colours with unequal channels; index 3 is (48, 207, 111).
COLORREF PaletteColor(int index)
{
    return RGB(index * 16, 255 - index * 16, (index * 37) % 256);
}

TEST(Bitmaps, FourBitDibReadsBackItsPaletteColours)
{
    constexpr int kWidth = 99;
    constexpr int kHeight = 14;
    // No colour count is given, which for a 4-bit DIB means the full 16 palette entries written
    // below.
    auto bytes = InfoHeader(kWidth, kHeight, 4);
    for (int i = 0; i < 16; ++i) {
        const COLORREF c = PaletteColor(i);
        // Palette entries are stored blue, green, red and a zero byte, the reverse of a COLORREF.
        bytes.insert(bytes.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
    // The odd width exercises both a half-used byte and padding: 99 pixels fill 49.5 bytes, and
    // the row is padded to 52.
    const int stride = ((kWidth * 4 + 31) / 32) * 4;
    for (int y = kHeight - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < kWidth; ++x) {
            // Each row shifts the pattern by 2, so an image read upside down would not match.
            const int index = (x + 2 * y) % 16;
            // The left pixel of each pair takes the high four bits; x 0 and x 1 share byte 0.
            row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    const HBITMAP bitmap = ce::gdi::CreateBitmapFromDib(bytes.data(), bytes.size());
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, kWidth);
    EXPECT_EQ(info.bmHeight, kHeight);

    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), PaletteColor((x + 2 * y) % 16)) << x << "," << y;
    }
    // The DC's first bitmap goes back before the DC and then the bitmap are deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

struct BadImage {
    const char* name;
    std::vector<std::uint8_t> (*bytes)();
};

class BadImages : public testing::TestWithParam<BadImage> {};

// The same bytes are tried as a bitmap and as an icon, since both readers must check sizes before
// they touch the data.
TEST_P(BadImages, AreRefusedAsBitmapsAndIcons)
{
    auto bytes = GetParam().bytes();
    EXPECT_EQ(ce::gdi::CreateBitmapFromDib(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE, 0x00030000, 0, 0, 0),
              nullptr);
}

// Some cases are a bare 40-byte header that promises more than it holds: missing_rows has no
// pixels, and palette_past_end claims 200 colours, or 800 bytes, that are not there.
INSTANTIATE_TEST_SUITE_P(Data, BadImages,
                         testing::Values(BadImage{"empty", [] { return std::vector<std::uint8_t>{}; }},
                                         BadImage{"short_header",
                                                  [] {
                                                      auto b = InfoHeader(4, 4, 8);
                                                      // Cuts the 40-byte header in half.
                                                      b.resize(20);
                                                      return b;
                                                  }},
                                         BadImage{"missing_rows", [] { return InfoHeader(16, 32, 24); }},
                                         BadImage{"odd_depth",
                                                  [] {
                                                      auto b = InfoHeader(2, 4, 3);
                                                      // The extra zeros give enough data for the small
                                                      // image, so the depth of 3 bits is the reason to
                                                      // refuse it.
                                                      b.resize(200, 0);
                                                      return b;
                                                  }},
                                         BadImage{"huge",
                                                  [] {
                                                      // One row is 131072 bytes and there are 1048576 of
                                                      // them, 2 to the power 37 bytes in all, which does
                                                      // not fit in 32 bits. A size computed in 32 bits
                                                      // would wrap to 0 and seem to fit.
                                                      auto b = InfoHeader(1 << 20, 1 << 20, 1);
                                                      b.resize(200, 0);
                                                      return b;
                                                  }},
                                         BadImage{"palette_past_end", [] { return InfoHeader(2, 4, 8, 200); }},
                                         BadImage{"bad_png",
                                                  [] {
                                                      // The PNG signature is complete but only two bytes
                                                      // follow, too few for a chunk.
                                                      return std::vector<std::uint8_t>{0x89, 'P',  'N',  'G', '\r',
                                                                                       '\n', 0x1A, '\n', 1,   2};
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

// An icon group directory with the given (width, height, bit count, id) entries.
std::vector<std::uint8_t> Group(std::initializer_list<std::array<int, 4>> entries)
{
    // The 6-byte header holds a reserved word, type 1 for icons and the entry count. Each entry
    // after it takes 14 bytes: 8 here, 4 for the image size and 2 for the id.
    std::vector<std::uint8_t> bytes = {0, 0, 1, 0, static_cast<std::uint8_t>(entries.size()), 0};
    for (const auto& [width, height, bits, id] : entries) {
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), 0, 0, 1, 0,
                                   static_cast<std::uint8_t>(bits), 0});
        Append32(bytes, 1000);
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(id), 0});
    }
    return bytes;
}

struct PickCase {
    int width;
    int height;
    int expectedId;
};

class IconGroups : public testing::TestWithParam<PickCase> {};

TEST_P(IconGroups, PickTheClosestSizeThenTheMostColours)
{
    // Of the two 16x16 entries the one with fewer colours comes first, so taking the first match
    // would give 3 instead of 2.
    auto directory = Group({{32, 32, 8, 1}, {16, 16, 4, 3}, {16, 16, 8, 2}, {48, 48, 32, 4}});
    EXPECT_EQ(LookupIconIdFromDirectoryEx(directory.data(), TRUE, GetParam().width, GetParam().height, LR_DEFAULTCOLOR),
              GetParam().expectedId);
}

// Size 20 is nearer to 16 than to 32. Size 40 is 8 away from both 32 and 48, and the 48x48 entry
// with 32 bits is expected. Size 0 must give the 32x32 entry.
INSTANTIATE_TEST_SUITE_P(Sizes, IconGroups,
                         testing::Values(PickCase{16, 16, 2}, PickCase{32, 32, 1}, PickCase{0, 0, 1},
                                         PickCase{20, 20, 2}, PickCase{48, 48, 4}, PickCase{40, 40, 4},
                                         PickCase{64, 64, 4}));

TEST(IconGroupsMalformed, CursorTypeOrZeroCountIsRefused)
{
    auto cursorGroup = Group({{16, 16, 8, 7}});
    // Byte 2 is the low byte of the type word, and 2 marks a cursor group.
    cursorGroup[2] = 2;
    EXPECT_EQ(LookupIconIdFromDirectoryEx(cursorGroup.data(), TRUE, 16, 16, 0), 0);
    auto empty = Group({});
    EXPECT_EQ(LookupIconIdFromDirectoryEx(empty.data(), TRUE, 16, 16, 0), 0);
}

} // namespace
