// LoadString over the fixture's string tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "resources/find.h"
#include "windows.h"

namespace {

struct StringCase {
    UINT id;
    int max;
    int result;
    std::u16string text;
};

// The result counts UTF-16 units without the terminator, while max includes it: string 15 with max
// 8 gives 7 units. Id 0x10001 has 1 in its low 16 bits, and string 1 exists, so a result of 0
// shows that the id is not cut to a word.
const StringCase strings[] = {
    {40009, 256, 4, u"Help"},
    {40010, 256, 22, u"Tab\tand \"quotes\" and \\"},
    {1, 256, 8, u"Z\u00FCrich \u2603"},
    {15, 256, 30, u"A longer string for truncation"},
    {15, 8, 7, u"A longe"},
    {15, 1, 0, u""},
    {40013, 256, 0, u""}, // missing, in a block that exists
    {2, 256, 0, u""},     // missing, in the first block
    {5000, 256, 0, u""},  // missing block
    {0x10001, 256, 0, u""},
};

void PrintTo(const StringCase& c, std::ostream* out)
{
    *out << "string " << c.id << " into " << c.max;
}

class LoadStringCase : public testing::TestWithParam<StringCase> {};

TEST_P(LoadStringCase, CopiesTerminatesAndCounts)
{
    const StringCase& c = GetParam();
    std::array<WCHAR, 300> buffer;
    // The filler shows which units were written. The array is longer than the largest max, 256, so
    // buffer[c.max] is a valid element in every case.
    buffer.fill(u'#');
    SetLastError(NO_ERROR);
    EXPECT_EQ(LoadString(GetModuleHandle(nullptr), c.id, buffer.data(), c.max), c.result);
    EXPECT_EQ(std::u16string(buffer.data()), c.text);
    EXPECT_EQ(buffer[c.max], u'#') << "written past max";
    // With max 1 string 15 is found, but only its terminator fits, so the result 0 does not mean a
    // missing string there.
    if (c.result == 0 && c.max > 1) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, LoadStringCase, testing::ValuesIn(strings), [](const auto& info) {
    return "id_" + std::to_string(info.param.id) + "_max_" + std::to_string(info.param.max);
});

TEST(LoadString, MaxZeroGivesThePointerIntoTheResource)
{
    const WCHAR* text = nullptr;
    // With max 0 the buffer argument is taken as the address of a pointer to fill in, hence the
    // cast.
    ASSERT_EQ(LoadString(nullptr, 40009, reinterpret_cast<LPWSTR>(&text), 0), 4);
    ASSERT_NE(text, nullptr);
    // The length is passed because strings in a table block carry no terminator.
    EXPECT_EQ(std::u16string(text, 4), u"Help");
    // Block 2501 holds ids 40000 to 40015; the pointer lies in its bytes.
    const auto block = ce::resources::Find(nullptr, MAKEINTRESOURCE(2501), RT_STRING);
    const auto* at = reinterpret_cast<const std::byte*>(text);
    // Four UTF-16 units take 8 bytes, and all of them must lie inside the block.
    EXPECT_TRUE(at >= block.data() && at + 8 <= block.data() + block.size());
}

TEST(LoadString, RefusesANullBuffer)
{
    // Null is refused here because max is not 0, and the error sets it apart from a missing
    // string.
    EXPECT_EQ(LoadString(nullptr, 40009, nullptr, 10), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
