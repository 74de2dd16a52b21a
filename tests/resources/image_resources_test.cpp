// Icon groups, bitmaps and raw data of the fixture, against their files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "byte_reader.h"
#include "resources/find.h"
#include "windows.h"

namespace {

using resource_tests::ByteReader;

// A file that cannot be opened gives an empty vector and no error, so a wrong path shows only in
// the caller's checks.
std::vector<std::byte> ReadFixture(const char* name)
{
    std::ifstream stream(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return std::byte(c); });
    return bytes;
}

// A span has no operator==, so the bytes are copied into a vector that EXPECT_EQ can compare and
// print. An empty span becomes an empty vector, which turns a missing resource into a plain
// mismatch.
std::vector<std::byte> Bytes(std::span<const std::byte> span)
{
    return {span.begin(), span.end()};
}

TEST(IconGroup, ListsEveryImageOfTheFileWithItsIconId)
{
    const auto file = ReadFixture("app.ico");
    ByteReader ico(file);
    const auto group = ce::resources::Find(nullptr, MAKEINTRESOURCE(101), RT_GROUP_ICON);
    ASSERT_FALSE(group.empty());
    ByteReader in(group);

    EXPECT_EQ(ico.Word(), 0);
    EXPECT_EQ(ico.Word(), 1);
    const WORD count = ico.Word();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(in.Word(), 0);
    EXPECT_EQ(in.Word(), 1);
    // Both readers advance in step from here, so differing counts would make the comparisons below
    // meaningless.
    ASSERT_EQ(in.Word(), count);
    // The first 12 bytes of an entry are alike in both layouts. The file's entry then ends in a
    // 4-byte offset, the group's in a 2-byte icon id, which makes 16 bytes against 14.
    for (WORD i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        for (int field = 0; field < 4; ++field)
            EXPECT_EQ(in.Byte(), ico.Byte()) << "width, height, colours, reserved";
        EXPECT_EQ(in.Word(), ico.Word()) << "planes";
        EXPECT_EQ(in.Word(), ico.Word()) << "bit count";
        const DWORD size = ico.Dword();
        const DWORD offset = ico.Dword();
        EXPECT_EQ(in.Dword(), size);
        const WORD id = in.Word();
        const auto image = ce::resources::Find(nullptr, MAKEINTRESOURCE(id), RT_ICON);
        // The offset counts from the start of the file, not from the end of the directory.
        const std::vector<std::byte> expected(file.begin() + offset, file.begin() + offset + size);
        EXPECT_EQ(Bytes(image), expected);
    }
    // Two entries make 6 + 2 * 14 = 34 bytes, with no padding after the last id.
    EXPECT_TRUE(in.AtEnd());
}

TEST(Bitmap, IsTheFileWithoutItsFileHeader)
{
    const auto file = ReadFixture("strip.bmp");
    // Without this, begin() + 14 could lie past the end of a short file.
    ASSERT_GT(file.size(), 14u);
    const std::vector<std::byte> expected(file.begin() + 14, file.end());
    EXPECT_EQ(Bytes(ce::resources::Find(nullptr, MAKEINTRESOURCE(117), RT_BITMAP)), expected);
}

std::vector<std::byte> Of(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (int value : values)
        bytes.push_back(std::byte(value));
    return bytes;
}

TEST(RawData, StoresWordsDwordsAndStringsWithoutTerminators)
{
    // Numbers are stored low byte first and nothing is padded: 6 bytes of words, 8 of dwords and 7
    // for the last row, 21 in all. The wide string takes two bytes for its one character, the
    // narrow one a byte each.
    const auto expected = Of({0x01, 0x00, 0x34, 0x12, 0xFF, 0xFF,         // 1, 0x1234, -1
                              0x78, 0x56, 0x34, 0x12, 0x07, 0,    0,   0, // 0x12345678L, 7L
                              'a',  'b',  '\n', 0xE9, 0x00, 0x02, 0x01}); // "ab\n", L"é", 0x0102
    EXPECT_EQ(Bytes(ce::resources::Find(nullptr, MAKEINTRESOURCE(200), RT_RCDATA)), expected);
}

TEST(RawData, HoldsTheMenuBarLayout)
{
    ByteReader in(ce::resources::Find(nullptr, MAKEINTRESOURCE(102), RT_RCDATA));
    const std::vector<WORD> expected = {102,    2,                        // menu, buttons
                                        0xFFFE, 40007, 4, 0x18, 40009, 0, // Help
                                        0xFFFE, 40014, 4, 0x18, 40013, 1};
    std::vector<WORD> words;
    // The overrun check ends the loop even if a read passes the end without stopping exactly on
    // it.
    while (!in.AtEnd() && !in.overrun())
        words.push_back(in.Word());
    EXPECT_EQ(words, expected);
}

} // namespace
