// The pool of a list's cell texts, on its own: texts kept once and counted,
// short numeric texts packed into the value, texts given back when no cell
// shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/listview_cell_texts.h"

namespace {

using ce::controls::CellTexts;
using ce::controls::CellValue;
using ce::controls::kNoText;

// Copies the text within one expression, while the object that Read returns is still alive, so the
// result does not depend on the pool.
std::u16string Read(const CellTexts& texts, CellValue value)
{
    return std::u16string(texts.Read(value).View());
}

// One text and whether it takes a place in the pool, which the test sees through PooledCount.
struct TextCase {
    const char* name;
    std::u16string text;
    bool pooled; // else packed into the value, or no text at all
};

class EveryText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EveryText, ReadsBackAsWrittenAndHoldsOnlyItself)
{
    const TextCase& c = GetParam();
    CellTexts texts;
    const CellValue value = texts.Take(c.text);
    EXPECT_EQ(Read(texts, value), c.text);
    EXPECT_EQ(texts.PooledCount(), c.pooled ? 1u : 0u);
    EXPECT_TRUE(texts.Holds(value, c.text.c_str()));
    // One unit more, one less, one other: none reads as the value.
    EXPECT_FALSE(texts.Holds(value, (c.text + u"7").c_str()));
    EXPECT_FALSE(texts.Holds(value, (c.text + u"x").c_str()));
    // An empty text has no unit to take away or to exchange.
    if (!c.text.empty()) {
        EXPECT_FALSE(texts.Holds(value, c.text.substr(0, c.text.size() - 1).c_str()));
        std::u16string other = c.text;
        other.back() = other.back() == u'1' ? u'2' : u'1';
        EXPECT_FALSE(texts.Holds(value, other.c_str()));
        other = c.text;
        other.front() = other.front() == u'1' ? u'2' : u'1';
        EXPECT_FALSE(texts.Holds(value, other.c_str()));
    }
    // Dropping is valid for packed and empty values too, and must leave the count at 0 for them.
    texts.Drop(value);
    EXPECT_EQ(texts.PooledCount(), 0u);
}

// The cases stand on both sides of the packing rule: seven symbols still pack and eight digits do
// not, while a single letter is pooled however short it is. The 70000 units are more than a 16-bit
// length can hold.
INSTANTIATE_TEST_SUITE_P(
    CellTexts, EveryText,
    ::testing::Values(TextCase{"Empty", u"", false}, TextCase{"OneDigit", u"7", false},
                      TextCase{"TwoDigits", u"80", false}, TextCase{"Port", u"54321", false},
                      TextCase{"SevenSymbols", u"1.5-2:3", false}, TextCase{"Percent", u"12 %", false},
                      TextCase{"EightDigits", u"12345678", true}, TextCase{"Address", u"127.0.0.1", true},
                      TextCase{"Word", u"Connected", true}, TextCase{"OneLetter", u"x", true},
                      TextCase{"DigitsAndALetter", u"80a", true}, TextCase{"Wide", u"\u00e9t\u00e9 \u4e2d", true},
                      TextCase{"Long", std::u16string(70000, u'w'), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Values of equal texts compare equal, and each Take needs its own Drop: after 999 of 1000 the
// text must still read, and the last one frees it.
TEST(CellTexts, ARepeatedTextIsKeptOnceUntilItsLastCellLetsGo)
{
    CellTexts texts;
    std::vector<CellValue> cells;
    for (int i = 0; i < 1000; ++i)
        cells.push_back(texts.Take(u"localhost"));
    EXPECT_EQ(texts.PooledCount(), 1u);
    for (CellValue value : cells)
        EXPECT_EQ(value, cells.front());
    for (std::size_t i = 1; i < cells.size(); ++i)
        texts.Drop(cells[i]);
    EXPECT_EQ(Read(texts, cells.front()), u"localhost") << "one cell still shows it";
    texts.Drop(cells.front());
    EXPECT_EQ(texts.PooledCount(), 0u);
    EXPECT_EQ(texts.StorageBytes(), CellTexts().StorageBytes()) << "the last text's storage went with it";
}

// Many texts come and go, as names and states change over a long run: every
// text still shown reads as it was, and the storage of those that went is
// given back.
TEST(CellTexts, TextsThatGoLeaveTheOthersWholeAndTheirRoomIsGivenBack)
{
    CellTexts texts;
    // Gives a different text for each i used here, since the three letters spell i out in base 26.
    // For 700 they are y, A and B, with twelve n between: u"host-y-nnnnnnnnnnnn.AB".
    auto name = [](int i) {
        return u"host-" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"-" +
               std::u16string(static_cast<std::size_t>(i % 13 + 1), u'n') + u"." +
               std::u16string(1, static_cast<char16_t>(u'A' + i / 26 % 26)) +
               std::u16string(1, static_cast<char16_t>(u'A' + i / 676));
    };
    std::vector<CellValue> kept;
    for (int i = 0; i < 20000; ++i) {
        const CellValue value = texts.Take(name(i));
        // One in ten stays, 2000 of the 20000, so the kept texts have many dropped ones between
        // them.
        if (i % 10 == 0)
            kept.push_back(value);
        else
            texts.Drop(value);
    }
    EXPECT_EQ(texts.PooledCount(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::u16string expected = name(static_cast<int>(k * 10));
        EXPECT_EQ(Read(texts, kept[k]), expected) << k;
        ASSERT_TRUE(texts.Holds(kept[k], expected.c_str())) << k;
        // This Take adds a second use, which the Drop after it gives back, so the count stays as
        // it was.
        EXPECT_EQ(texts.Take(expected), kept[k]) << "found again, not added";
        texts.Drop(kept[k]);
    }
    // A pool that took only the kept texts is the measure; up to three times its storage is
    // allowed for slack.
    CellTexts justTheKept;
    for (std::size_t k = 0; k < kept.size(); ++k)
        justTheKept.Take(name(static_cast<int>(k * 10)));
    EXPECT_LE(texts.StorageBytes(), 3 * justTheKept.StorageBytes());
}

TEST(CellTexts, ClearForgetsEveryText)
{
    CellTexts texts;
    // The values are not kept: Clear makes the pool forget texts that were not dropped.
    texts.Take(u"10.0.0.1");
    texts.Take(u"gateway");
    texts.Clear();
    EXPECT_EQ(texts.PooledCount(), 0u);
    EXPECT_EQ(texts.StorageBytes(), CellTexts().StorageBytes());
    // The pool must work again after Clear, and kNoText still stands for the empty text.
    const CellValue next = texts.Take(u"other");
    EXPECT_EQ(Read(texts, next), u"other");
    EXPECT_TRUE(texts.Holds(kNoText, u""));
    EXPECT_FALSE(texts.Holds(kNoText, u"x"));
}

} // namespace
