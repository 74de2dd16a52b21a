#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

TEST(WideText, CaseBlindPrefixComparison)
{
    struct Case {
        const WCHAR* left;
        const WCHAR* right;
        std::size_t count;
        bool equal;
    };
    const Case cases[] = {
        {u"TCP", u"tcp", 3, true},  {u"TcPx", u"tcp", 3, true},    {u"tc", u"tcp", 3, false},
        {u"udp", u"tcp", 3, false}, {u"ICMPv6", u"icmp", 4, true}, {u"", u"ip", 2, false},
        {u"IP", u"ip", 2, true},    {u"ipx", u"ip", 2, true},      {u"abc", u"abd", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_wcsnicmp(c.left, c.right, c.count) == 0, c.equal) << std::string(c.left, c.left + wcslen(c.left));
    EXPECT_LT(_wcsnicmp(u"a", u"B", 1), 0);
    EXPECT_EQ(wcscmp(u"Connected", u"Connected"), 0);
    EXPECT_NE(wcscmp(u"Connected", u"connected"), 0);
    EXPECT_LT(wcscmp(u"LISTEN", u"LISTENING"), 0);
}

TEST(WideText, DecimalConversion)
{
    struct Case {
        const WCHAR* text;
        LONG value;
    };
    const Case cases[] = {
        {u"1000", 1000},
        {u"  42abc", 42},
        {u"-17", -17},
        {u"+5", 5},
        {u"", 0},
        {u"abc", 0},
        {u"0250", 250},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_wtol(c.text), c.value) << std::string(c.text, c.text + wcslen(c.text));
}

TEST(WideText, FormattingKeepsWideAndNarrowArgumentsApart)
{
    WCHAR buffer[64];
    EXPECT_EQ(_snwprintf(buffer, 64, u"%d", -5), 2);
    EXPECT_EQ(std::u16string(buffer), u"-5");
    _snwprintf(buffer, 64, u"%s=%hs|%5d|%-4u|%x", u"wide", "narrow", 42, 7u, 255u);
    EXPECT_EQ(std::u16string(buffer), u"wide=narrow|   42|7   |ff");
    _snwprintf(buffer, 64, u"%d", static_cast<int>(0xFFFFFFFFu));
    EXPECT_EQ(std::u16string(buffer), u"-1");
    // Too long: cut and terminated, and the call says so.
    EXPECT_EQ(_snwprintf(buffer, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
}

TEST(WideText, CodePageRoundTrip)
{
    const char* narrow =
        "Gr\xc3\xbc\xc3\x9f"
        "e";
    WCHAR wide[16];
    int count = MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 16);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::u16string(wide), u"Gr\u00fc\u00dfe");
    char back[16];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 16, nullptr, nullptr), 8);
    EXPECT_STREQ(back, narrow);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// The plain forms every row of a refresh writes, at their edges.
TEST(WideText, PlainNumberAndTextFormsAtTheirEdges)
{
    WCHAR buffer[32];
    EXPECT_EQ(_snwprintf(buffer, 32, u"%d", 0), 1);
    EXPECT_EQ(std::u16string(buffer), u"0");
    EXPECT_EQ(_snwprintf(buffer, 32, u"%d", INT_MIN), 11);
    EXPECT_EQ(std::u16string(buffer), u"-2147483648");
    EXPECT_EQ(_snwprintf(buffer, 32, u"%u", UINT_MAX), 10);
    EXPECT_EQ(std::u16string(buffer), u"4294967295");
    EXPECT_EQ(_snwprintf(buffer, 32, u"%ld:%lu", -7, 7u), 4);
    EXPECT_EQ(std::u16string(buffer), u"-7:7");
    EXPECT_EQ(_snwprintf(buffer, 32, u"port %d of %s, 100%%", 80, u"web"), 20);
    EXPECT_EQ(std::u16string(buffer), u"port 80 of web, 100%");
    EXPECT_EQ(_snwprintf(buffer, 32, u"[%ls]", static_cast<const WCHAR*>(nullptr)), 8);
    EXPECT_EQ(std::u16string(buffer), u"[(null)]");

    // Exactly full fits; one more is cut, terminated and reported.
    EXPECT_EQ(_snwprintf(buffer, 6, u"%d", 65535), 5);
    EXPECT_EQ(std::u16string(buffer), u"65535");
    EXPECT_EQ(_snwprintf(buffer, 5, u"%d", 65535), -1);
    EXPECT_EQ(std::u16string(buffer), u"6553");
    EXPECT_EQ(_snwprintf(buffer, 1, u"%s", u"x"), -1);
    EXPECT_EQ(buffer[0], u'\0');
}

// A lone %d at each count of digits, either side of each power of ten, and
// the same through the general path (a width of 1 pads nothing).
TEST(WideText, LoneDecimalAtEveryLength)
{
    const int values[] = {0,         9,          10,      99,     100,     999,     1000,      9999,       10000,
                          65535,     99999,      100000,  999999, 1000000, 9999999, 10000000,  99999999,   100000000,
                          999999999, 1000000000, INT_MAX, -1,     -10,     -65535,  -99999999, -100000000, INT_MIN};
    for (int value : values) {
        SCOPED_TRACE(value);
        const std::string narrow = std::to_string(value);
        const std::u16string expected(narrow.begin(), narrow.end());
        WCHAR lone[16];
        WCHAR general[16];
        EXPECT_EQ(_snwprintf(lone, 16, u"%d", value), static_cast<int>(expected.size()));
        EXPECT_EQ(std::u16string(lone), expected);
        EXPECT_EQ(_snwprintf(general, 16, u"%1d", value), static_cast<int>(expected.size()));
        EXPECT_EQ(std::u16string(general), expected);
        // One unit short: cut, terminated and reported.
        EXPECT_EQ(_snwprintf(lone, expected.size(), u"%d", value), -1);
        EXPECT_EQ(std::u16string(lone), expected.substr(0, expected.size() - 1));
    }
}

struct CutCase {
    const char* name;
    const char* narrow;
    std::u16string wide;
};

// Text cut to fit by bytes converts up to its last whole character: the
// bytes of a character the cut went through leave no mark.
TEST(WideText, TextCutInsideACharacterEndsAtTheLastWholeOne)
{
    const CutCase cases[] = {
        {"plain ascii", "127.0.0.1", u"127.0.0.1"},
        {"empty", "", u""},
        {"whole two-byte", "h\xc3\xbc", u"h\u00fc"},
        {"half of two bytes", "h\xc3", u"h"},
        {"one of three bytes", "a\xe2", u"a"},
        {"two of three bytes", "a\xe2\x82", u"a"},
        {"whole three-byte", "a\xe2\x82\xac", u"a\u20ac"},
        {"three of four bytes", "b\xf0\x9f\x98", u"b"},
        {"whole four-byte", "b\xf0\x9f\x98\x80", u"b\U0001F600"},
        // Not a cut: a stray continuation byte still reads as a replacement.
        {"stray continuation", "c\x80", u"c\ufffd"},
        {"malformed inside", "d\xe2x", u"d\ufffdx"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR wide[16] = {};
        const int count = MultiByteToWideChar(CP_ACP, 0, c.narrow, -1, wide, 16);
        EXPECT_EQ(count, static_cast<int>(c.wide.size()) + 1);
        EXPECT_EQ(std::u16string(wide), c.wide);
    }
}

// A host name of 60 two-byte characters cut to 127 bytes, as a list cell of
// 128 characters takes it, loses its last half character and nothing else.
TEST(WideText, LongNameCutToACellKeepsWholeCharacters)
{
    std::string name;
    for (int i = 0; i < 64; ++i)
        name += "\xc3\xa9"; // e with acute, 128 bytes in all
    char cell[128];
    std::strncpy(cell, name.c_str(), sizeof cell - 1);
    cell[sizeof cell - 1] = 0;
    WCHAR wide[128];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, cell, -1, wide, 128), 64);
    EXPECT_EQ(std::u16string(wide), std::u16string(63, u'\u00e9'));

    // Plain text is measured and refused like any other.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "localhost", -1, nullptr, 0), 10);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "localhost", -1, wide, 9), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

} // namespace
