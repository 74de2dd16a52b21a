/*
 * Drives a single-line edit control and checks its text, selection, EN_CHANGE reports and pixels.
 * The tests create a field through one helper, feed it characters directly as WM_CHAR or through
 * posted pointer input and key presses, and read the outcome back with window messages. A
 * selection whose start equals its end stands for the caret's place throughout. Tests that look at
 * pixels pump first, because the painting happens there, and tests that leave a field focused give
 * the focus up before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/settable_clock.h"
#include "controls_fixture.h"
#include "style/metrics.h"
#include "support/keyboard.h"
#include "windows/key_state.h"

namespace controls_test {
namespace {

// A fixed moment for the tests that stand the clock still.
const ce::WallTime kStandingClock = std::chrono::sys_days(std::chrono::year(2027) / 1 / 1);

// Holds the steps the edit tests repeat. The commands that Changes counts are recorded by the base
// fixture, so a test that creates two fields sees the reports of both in one list.
class EditTest : public ControlsTest {
protected:
    // The border takes 1 px on each side, so the default place, 10 to 110 by 10 to 26, leaves a
    // client area of 11 to 109 by 11 to 25. The pixel and tap tests below spell those numbers out
    // and depend on this default.
    HWND Field(DWORD style, RECT place = RECT{10, 10, 110, 26})
    {
        return Control(u"Edit", u"", WS_BORDER | style, place, 1004);
    }

    // Sends WM_CHAR straight to the control, one message for each UTF-16 unit. No focus, key state
    // or message loop is involved, so the effect is complete when this returns.
    static void Type(HWND edit, std::u16string_view keys)
    {
        for (char16_t key : keys)
            SendMessage(edit, WM_CHAR, key, 0);
    }

    static std::u16string TextOf(HWND edit)
    {
        // Room for 255 characters and the terminator; a longer text comes back cut, which the test
        // with 30000 characters has to allow for.
        WCHAR buffer[256] = {};
        GetWindowText(edit, buffer, 256);
        return buffer;
    }

    static std::pair<DWORD, DWORD> SelectionOf(HWND edit)
    {
        // Both start at 99, beyond the short texts used here, so that a control which leaves them
        // unwritten fails the comparison instead of passing as an empty selection at 0.
        DWORD start = 99;
        DWORD end = 99;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    // Counts since the test began, so expectations later in a test include the earlier changes.
    std::size_t Changes() const
    {
        return static_cast<std::size_t>(
            std::count_if(commands.begin(), commands.end(), [](const Command& c) { return c.code == EN_CHANGE; }));
    }
};

// One row of the typing table. The expected changes count the keys that altered the text, not the
// keys sent: u"12\b3" makes 4, since the backspace alters it too, while u"5a0-x0" sends six keys
// and makes 3.
struct TypingCase {
    const char* name;
    DWORD style;
    std::u16string_view keys;
    std::u16string_view text;
    std::size_t changes;
};

class Typing : public EditTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, KeysChangeTheTextAndEachChangeIsReported)
{
    const TypingCase& c = GetParam();
    HWND edit = Field(c.style);
    Type(edit, c.keys);
    EXPECT_EQ(TextOf(edit), c.text);
    EXPECT_EQ(Changes(), c.changes);
    // Covers every recorded command, not just EN_CHANGE, so a report that names another window
    // fails here.
    for (const Command& command : commands)
        EXPECT_EQ(command.source, edit);
}

// The last argument names the tests after the cases. GoogleTest accepts only letters, digits and
// underscores there, and the names within a suite must differ.
INSTANTIATE_TEST_SUITE_P(
    Edits, Typing,
    ::testing::Values(TypingCase{"DigitsInANumberField", ES_NUMBER | ES_AUTOHSCROLL, u"500", u"500", 3},
                      TypingCase{"LettersRefused", ES_NUMBER | ES_AUTOHSCROLL, u"5a0-x0", u"500", 3},
                      TypingCase{"OnlyLetters", ES_NUMBER | ES_AUTOHSCROLL, u"abc", u"", 0},
                      TypingCase{"Backspace", ES_NUMBER | ES_AUTOHSCROLL, u"12\b3", u"13", 4},
                      TypingCase{"BackspaceOnEmpty", ES_AUTOHSCROLL, u"\b", u"", 0},
                      TypingCase{"PlainFieldTakesLetters", ES_AUTOHSCROLL, u"ab 1", u"ab 1", 4},
                      TypingCase{"ControlCharactersIgnored", ES_AUTOHSCROLL, u"a\r\t\x1b", u"a", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, TheLimitStopsTypingButNotSetText)
{
    HWND edit = Field(ES_NUMBER | ES_AUTOHSCROLL);
    // With room for three characters, u"12345" keeps u"123". The two refused keys must not report
    // a change, hence 3 below and not 5.
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    Type(edit, u"12345");
    EXPECT_EQ(TextOf(edit), u"123");
    EXPECT_EQ(Changes(), 3u);

    // Breaks both rules for typed text at once: five characters against a limit of 3, and a letter
    // in a number field. It counts as one change, which takes the total from 3 to 4.
    SetWindowText(edit, u"98x65");
    EXPECT_EQ(TextOf(edit), u"98x65") << "set text is neither limited nor filtered";
    EXPECT_EQ(Changes(), 4u);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(DWORD{5}, DWORD{5})) << "the caret goes to the end";
}

TEST_F(EditTest, TheDefaultLimitIs30000)
{
    HWND edit = Field(ES_AUTOHSCROLL);
    std::u16string full(30000, u'7');
    // Set text may fill the field exactly to the default limit, which leaves no room for the typed
    // character.
    SetWindowText(edit, full.c_str());
    Type(edit, u"8");
    EXPECT_EQ(GetWindowTextLength(edit), 30000);
    // Deleting one character makes room for one more. This shows that the limit refused the
    // earlier key, and that the field had not stopped taking input.
    SendMessage(edit, WM_CHAR, VK_BACK, 0);
    Type(edit, u"8");
    EXPECT_EQ(GetWindowTextLength(edit), 30000);
    // TextOf reads at most 255 characters, so only the beginning is compared; the length above
    // covers the rest.
    EXPECT_EQ(TextOf(edit).substr(0, 3), u"777");
}

// An empty `typed` leaves the caret where the keys put it, as the two Delete cases need.
struct KeyCase {
    const char* name;
    std::vector<WPARAM> keys;
    std::u16string_view typed; // after the keys
    std::u16string_view text;
    DWORD caret;
};

class CaretKeys : public EditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CaretKeys, MoveTheCaretWhereTheNextCharacterGoes)
{
    const KeyCase& c = GetParam();
    HWND edit = Field(ES_AUTOHSCROLL);
    // Setting the text puts the caret at its end, so the keys start from position 4. Two Lefts
    // lead to 2, the x makes u"12x34", and the caret follows it to 3.
    SetWindowText(edit, u"1234");
    for (WPARAM key : c.keys)
        SendMessage(edit, WM_KEYDOWN, key, 0);
    Type(edit, c.typed);
    EXPECT_EQ(TextOf(edit), c.text);
    // Start and end must both equal the caret: plain keys leave no selection behind.
    EXPECT_EQ(SelectionOf(edit), std::make_pair(c.caret, c.caret));
}

INSTANTIATE_TEST_SUITE_P(Edits, CaretKeys,
                         ::testing::Values(KeyCase{"Home", {VK_HOME}, u"x", u"x1234", 1},
                                           KeyCase{"LeftTwice", {VK_LEFT, VK_LEFT}, u"x", u"12x34", 3},
                                           KeyCase{"LeftStopsAtTheStart", {VK_HOME, VK_LEFT}, u"x", u"x1234", 1},
                                           KeyCase{"RightStopsAtTheEnd", {VK_RIGHT}, u"x", u"1234x", 5},
                                           KeyCase{"HomeThenEnd", {VK_HOME, VK_END}, u"x", u"1234x", 5},
                                           KeyCase{
                                               "DeleteAfterTheCaret", {VK_HOME, VK_RIGHT, VK_DELETE}, u"", u"134", 1},
                                           KeyCase{"DeleteAtTheEnd", {VK_DELETE}, u"", u"1234", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, TypingReplacesTheSelection)
{
    HWND edit = Field(ES_AUTOHSCROLL);
    SetWindowText(edit, u"1000");
    // An end of -1 means the end of the text, so this selects characters 1 to 4 of u"1000" and
    // leaves only the first digit for the 5 to follow.
    SendMessage(edit, EM_SETSEL, 1, -1);
    // Without pointers, EM_GETSEL packs the start into the low word of its result and the end into
    // the high word.
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELRESULT(1, 4));
    Type(edit, u"5");
    EXPECT_EQ(TextOf(edit), u"15");
}

// Keys as a desktop keyboard gives them, through a loop that translates
// them into characters: Shift carries the selection along, Ctrl+A takes all,
// and what is typed then replaces the selection.
struct Chord {
    // A virtual key code, which for a letter is its capital: 'A' alone types a small a, and only
    // with Shift a capital.
    UINT key;
    unsigned modifiers = 0;
};

// The selection is compared before anything is typed, so a failure tells whether the chords or the
// replacing went wrong.
struct SelectionCase {
    const char* name;
    std::vector<Chord> chords;
    std::pair<DWORD, DWORD> selection; // after the chords
    std::u16string_view typed;
    std::u16string_view text; // after typing
};

class SelectionKeys : public EditTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionKeys, SelectAndTypingReplaces)
{
    using namespace testing_support;
    const SelectionCase& c = GetParam();
    // The cases rely on Shift and Ctrl being down only where a chord says so, hence the reset
    // before the first key.
    ce::windows::ResetKeyState();
    HWND edit = Field(ES_AUTOHSCROLL);
    SetWindowText(edit, u"1000"); // the caret at the end
    // PressKey is given no window here, and keyboard input goes to the one with the focus.
    SetFocus(edit);
    for (const Chord& chord : c.chords)
        PressKey(chord.key, chord.modifiers);
    EXPECT_EQ(SelectionOf(edit), c.selection);
    Type(edit, c.typed);
    EXPECT_EQ(TextOf(edit), c.text);
    SetFocus(nullptr);
}

using testing_support::kControl;
using testing_support::kShift;

// Shift moves one end of the selection and leaves the other fixed. In the shrinking case the fixed
// end is 0 and the caret goes 1, 2, 1, which leaves 0 to 1, and the 9 replaces the first digit of
// u"1000". A plain Left or Right only collapses a selection to that side, so after Ctrl+A they
// give 0 and 4.
INSTANTIATE_TEST_SUITE_P(
    Edits, SelectionKeys,
    ::testing::Values(
        SelectionCase{"CtrlAThenTyping", {{'A', kControl}}, {0, 4}, u"2500", u"2500"},
        SelectionCase{"ShiftHome", {{VK_HOME, kShift}}, {0, 4}, u"2500", u"2500"},
        SelectionCase{"ShiftLeftTwice", {{VK_LEFT, kShift}, {VK_LEFT, kShift}}, {2, 4}, u"5", u"105"},
        SelectionCase{"ShiftEndFromTheStart", {{VK_HOME}, {VK_END, kShift}}, {0, 4}, u"7", u"7"},
        SelectionCase{"ShiftRightAndBackShrinks",
                      {{VK_HOME}, {VK_RIGHT, kShift}, {VK_RIGHT, kShift}, {VK_LEFT, kShift}},
                      {0, 1},
                      u"9",
                      u"9000"},
        SelectionCase{
            "ShiftRightStopsAtTheEnd", {{VK_LEFT}, {VK_RIGHT, kShift}, {VK_RIGHT, kShift}}, {3, 4}, u"", u"1000"},
        SelectionCase{"LeftEndsASelectionAtItsStart", {{'A', kControl}, {VK_LEFT}}, {0, 0}, u"5", u"51000"},
        SelectionCase{"RightEndsItAtItsEnd", {{'A', kControl}, {VK_RIGHT}}, {4, 4}, u"5", u"10005"},
        SelectionCase{"BackspaceTakesTheSelection", {{'A', kControl}, {VK_BACK}}, {0, 0}, u"", u""},
        SelectionCase{"DeleteTakesTheSelection", {{VK_LEFT, kShift}, {VK_DELETE}}, {3, 3}, u"", u"100"},
        SelectionCase{"AWithoutCtrlIsALetter", {{'A'}}, {5, 5}, u"", u"1000a"},
        SelectionCase{"ShiftAIsACapital", {{'A', kShift}}, {5, 5}, u"", u"1000A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a character's middle lies on the screen, for a field at the
// fixture's place (the host's client is the screen) drawn in the system font.
int ScreenMiddleOf(std::u16string_view text, std::size_t index)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The previous object is kept because it has to be selected back before the DC is deleted.
    HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE before{}, through{};
    // The width up to the character and the width through it are its two edges, and half their sum
    // is its middle. With edges at 16 and 24 the middle is 20, to which the client's left and the
    // margin are added.
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(index), &before);
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(index + 1), &through);
    SelectObject(dc, previous);
    DeleteDC(dc);
    constexpr int kClientLeft = 11; // the field at x 10 and its 1 px border
    return kClientLeft + ce::style::kEditMargin + (before.cx + through.cx) / 2;
}

// The tapped index and the selection both count characters of u"ab cd-ef", from 0 with the end
// exclusive.
struct WordCase {
    const char* name;
    std::size_t tappedCharacter;
    std::pair<DWORD, DWORD> selection;
};

class DoubleTapWords : public EditTest, public ::testing::WithParamInterface<WordCase> {};

// Two taps in quick succession at one place are a double tap, which the
// platform delivers as WM_LBUTTONDBLCLK.
TEST_P(DoubleTapWords, ADoubleTapSelectsTheWordUnderThePen)
{
    const WordCase& c = GetParam();
    // With the clock standing, a slow run cannot push the second tap past the double-click time.
    const ce::SettableClockInUse clock(kStandingClock); // the two taps come at one moment
    constexpr std::u16string_view kText = u"ab cd-ef";
    HWND edit = Field(ES_AUTOHSCROLL);
    SetWindowText(edit, kText.data());
    // The height 18 is the middle of the field, which reaches from 10 to 26.
    POINT at{ScreenMiddleOf(kText, c.tappedCharacter), 18};
    for (int tap = 0; tap < 2; ++tap) {
        ce::windows::PostPointerMessage(WM_LBUTTONDOWN, at);
        ce::windows::PostPointerMessage(WM_LBUTTONUP, at);
    }
    Pump();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SelectionOf(edit), c.selection);
    Type(edit, u"X");
    // The text before the word, the X, then the text after it: a selection of 3 to 5 gives u"ab
    // X-ef".
    std::u16string expected =
        std::u16string(kText.substr(0, c.selection.first)) + u"X" + std::u16string(kText.substr(c.selection.second));
    EXPECT_EQ(TextOf(edit), expected) << "typing replaces the word";
    SetFocus(nullptr);
}

// The hyphen forms a word of its own, so u"cd-ef" is three words: a tap on the d selects 3 to 5,
// on the hyphen 5 to 6, and on the f 6 to 8.
INSTANTIATE_TEST_SUITE_P(Edits, DoubleTapWords,
                         ::testing::Values(WordCase{"FirstWord", 1, {0, 2}}, WordCase{"LettersAfterABlank", 3, {3, 5}},
                                           WordCase{"AMarkAlone", 5, {5, 6}}, WordCase{"LastWord", 7, {6, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, ASingleTapAfterADoubleTapPlacesTheCaretAgain)
{
    const ce::SettableClockInUse clock(kStandingClock); // the three taps come at one moment
    constexpr std::u16string_view kText = u"ab cd";
    HWND edit = Field(ES_AUTOHSCROLL);
    SetWindowText(edit, kText.data());
    POINT at{ScreenMiddleOf(kText, 0), 18};
    // All six messages are queued before the pump, at one place and one moment, so only the count
    // of taps tells the third from a second double tap.
    for (int tap = 0; tap < 3; ++tap) {
        ce::windows::PostPointerMessage(WM_LBUTTONDOWN, at);
        ce::windows::PostPointerMessage(WM_LBUTTONUP, at);
    }
    Pump();
    // Taking the start as the caret asks only that the selection be empty. Had the third tap
    // selected the word again, 0 to 2 would be compared with 0 to 0.
    DWORD caret = SelectionOf(edit).first;
    EXPECT_EQ(SelectionOf(edit), std::make_pair(caret, caret)) << "the third tap is a tap";
    SetFocus(nullptr);
}

TEST_F(EditTest, ATapFocusesAndPutsTheCaretAtTheNearestBoundary)
{
    HWND edit = Field(ES_AUTOHSCROLL);
    SetWindowText(edit, u"8888");
    // Sent directly, so the position is in client coordinates. The x of 0 lies before the text and
    // the 95 below lies past its end, in a client area 98 px wide.
    SendMessage(edit, WM_LBUTTONDOWN, 1, MAKELPARAM(0, 5));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(DWORD{0}, DWORD{0}));
    SendMessage(edit, WM_LBUTTONDOWN, 1, MAKELPARAM(95, 5));
    EXPECT_EQ(SelectionOf(edit), std::make_pair(DWORD{4}, DWORD{4}));

    // The middle of the text lies between the second and third characters.
    SetFocus(nullptr);
    // Repaints without the focus. The caret at the end of the text would otherwise count as ink
    // and move the measured middle to the right.
    Pump();
    RECT ink = InkBounds(RECT{11, 11, 109, 25});
    ASSERT_LT(ink.left, ink.right);
    // The ink is measured on the screen; taking off the client's left, 11, gives the client
    // position the message needs.
    int middle = (ink.left + ink.right) / 2 - 11;
    SendMessage(edit, WM_LBUTTONDOWN, 1, MAKELPARAM(middle, 5));
    EXPECT_EQ(SelectionOf(edit), std::make_pair(DWORD{2}, DWORD{2}));
    SetFocus(nullptr);
}

TEST_F(EditTest, TheCaretShowsOnlyWhileFocused)
{
    HWND edit = Field(ES_AUTOHSCROLL);
    // Lies inside the border, so the border's own pixels are not counted.
    const RECT client{11, 11, 109, 25};
    Pump();
    EXPECT_EQ(Count(client, [](ce::gdi::Pixel p) { return p != kWhite; }), 0);
    SetFocus(edit);
    Pump();
    // The field is empty, so the only black in it is the caret and the bounds are the caret's own.
    RECT caret = Bounds(client, kBlack);
    EXPECT_EQ(caret.right - caret.left, 1) << "a 1 px line";
    EXPECT_GT(caret.bottom - caret.top, 6);
    SetFocus(nullptr);
    Pump();
    EXPECT_EQ(Count(client, [](ce::gdi::Pixel p) { return p != kWhite; }), 0);
}

TEST_F(EditTest, AutoScrollingTakesMoreThanFitsAndKeepsTheCaretInside)
{
    const RECT place{10, 10, 40, 26};
    const RECT client{11, 11, 39, 25};
    const std::u16string blanks(20, u' '); // wider than the field, and drawn as nothing
    // Without ES_AUTOHSCROLL, typing stops once the client area, 28 px wide here, is full.
    HWND fixed = Field(0, place);
    Type(fixed, blanks);
    EXPECT_LT(GetWindowTextLength(fixed), 20) << "without scrolling the text has to fit";
    // Both fields use the same place, so the first must go before the pixels of the second are
    // read.
    DestroyWindow(fixed);

    HWND scrolling = Field(ES_AUTOHSCROLL, place);
    SetFocus(scrolling);
    Type(scrolling, blanks);
    EXPECT_EQ(GetWindowTextLength(scrolling), 20);
    Pump();
    // Blanks draw nothing, which leaves the caret as the only black, as in an empty field.
    RECT caret = Bounds(client, kBlack);
    EXPECT_EQ(caret.right - caret.left, 1);
    EXPECT_GE(caret.left, client.right - 4) << "at the right edge, not beyond it";

    // Home must scroll the view back as well as move the caret; otherwise the caret would stand
    // left of the client area and not be found.
    SendMessage(scrolling, WM_KEYDOWN, VK_HOME, 0);
    Pump();
    caret = Bounds(client, kBlack);
    EXPECT_EQ(caret.right - caret.left, 1);
    EXPECT_LE(caret.left, client.left + 2) << "scrolled back to the start";
    SetFocus(nullptr);
}

} // namespace
} // namespace controls_test
