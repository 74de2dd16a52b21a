/*
 * Drives the dialog made from template 300 with taps and keys, then judges the result by pixels,
 * focus, check state, field text and the WM_COMMAND notifications received. RecordingDialogProc
 * appends those notifications to the shared dialogCommands, so a test that reads the list clears
 * it first. Each test creates its own dialog, lets the waiting messages be handled before giving
 * input, and at the end drops the focus and destroys the dialog. The tests that press keys also
 * reset the key state first, so no modifier carries over from an earlier test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/controls_fixture.h"
#include "support/keyboard.h"
#include "windows/key_state.h"

namespace controls_test {
namespace {

std::vector<Command> dialogCommands;

// Stores the control id, notification code and control handle of each WM_COMMAND. TRUE for
// WM_INITDIALOG lets the dialog manager focus the first tab stop, which the key tests start from.
// IDOK and IDCANCEL are only recorded, so the dialog is still there to be inspected after Enter or
// Escape.
INT_PTR CALLBACK RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        dialogCommands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return message == WM_INITDIALOG;
}

TEST(DialogTest, ATemplateDialogOfBasicControlsWorksByTapsKeysAndPixels)
{
    dialogCommands.clear();
    HWND dialog = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(300), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);

    // Only the corner is in dialog units; the zero right and bottom are ignored, because the icon
    // is expected to measure 32 pixels whatever the dialog font.
    RECT iconPlace{2, 2, 0, 0};
    MapDialogRect(dialog, &iconPlace);
    auto surface = ce::windows::SurfaceOf(dialog);
    // Starts inside out, so the first blue pixel sets all four edges. Right and bottom are
    // exclusive: an icon covering columns 3 to 34 gives left 3 and right 35. If no blue is found
    // the rectangle stays inside out and the comparison fails.
    RECT blue{surface->Width(), surface->Height(), 0, 0};
    for (int y = 0; y < surface->Height(); ++y)
        for (int x = 0; x < surface->Width(); ++x)
            if (surface->At(x, y) == 0x0000FF) {
                blue.left = std::min<LONG>(blue.left, x);
                blue.top = std::min<LONG>(blue.top, y);
                blue.right = std::max<LONG>(blue.right, x + 1);
                blue.bottom = std::max<LONG>(blue.bottom, y + 1);
            }
    EXPECT_TRUE(SameRect(blue, RECT{iconPlace.left, iconPlace.top, iconPlace.left + 32, iconPlace.top + 32}))
        << "icon 201 named by the template's ordinal title";

    HWND box = GetDlgItem(dialog, 1000);
    // The button reports its click on the release, so both messages are needed; the point is in
    // the box's own client coordinates.
    SendMessage(box, WM_LBUTTONDOWN, 1, MAKELPARAM(2, 2));
    SendMessage(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1000), static_cast<UINT>(BST_CHECKED));

    HWND edit = GetDlgItem(dialog, 1004);
    SetFocus(edit);
    for (WPARAM key : {WPARAM{'5'}, WPARAM{'x'}, WPARAM{'0'}, WPARAM{'0'}}) {
        // The character goes straight to IsDialogMessage without passing through the queue, so its
        // effect is complete when the call returns.
        MSG typed{edit, WM_CHAR, key, 0, 0, {}};
        IsDialogMessage(dialog, &typed);
    }
    WCHAR text[16] = {};
    GetDlgItemText(dialog, 1004, text, 16);
    EXPECT_EQ(std::u16string(text), u"500");
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), SendMessage(dialog, WM_GETFONT, 0, 0)) << "the dialog's font";

    std::vector<Command> expected{{1000, BN_CLICKED, box}, {1004, EN_SETFOCUS, edit}};
    // Four characters are typed but three changes are expected: the field refuses 'x', leaving
    // "500". The whole list is compared, so a stray or reordered notification fails too.
    for (int i = 0; i < 3; ++i)
        expected.push_back({1004, EN_CHANGE, edit});
    EXPECT_EQ(dialogCommands, expected);
    SetFocus(nullptr);
    DestroyWindow(dialog);
}

// The dialog's keys, as a desktop user presses them in dialog 300 (a check
// box, then a number field, both tab stops): Tab and Shift+Tab go round the
// tab stops, a field reached by Tab has its text selected so that typing
// replaces it, Space ticks the focused box as a tap does, Enter is OK and
// Escape Cancel.
struct DialogKeysCase {
    const char* name;
    // Virtual key and modifier flags for each press, in order; 0 means no modifier.
    std::vector<std::pair<UINT, unsigned>> chords;
    int focused;              // the control with the focus afterwards
    UINT checked;             // box 1000
    std::u16string_view text; // field 1004, which starts as "1000"
    std::size_t clicks;       // BN_CLICKED from box 1000
    std::vector<WORD> ends;   // IDOK and IDCANCEL commands, in order
};

class DialogKeys : public ::testing::TestWithParam<DialogKeysCase> {};

TEST_P(DialogKeys, MoveTheFocusTickBoxesAndEditFields)
{
    using namespace testing_support;
    const DialogKeysCase& c = GetParam();
    ce::windows::ResetKeyState();
    dialogCommands.clear();
    HWND dialog = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(300), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemText(dialog, 1004, u"1000");
    HandleWaiting(dialog);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, 1000)) << "the first tab stop";
    // Creating the dialog and setting the field's text can send notifications of their own;
    // dropping them leaves only what the chords cause.
    dialogCommands.clear();

    for (auto [key, modifiers] : c.chords)
        PressKey(key, modifiers, dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focused);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1000), c.checked);
    WCHAR text[16] = {};
    GetDlgItemText(dialog, 1004, text, 16);
    EXPECT_EQ(std::u16string_view(text), c.text);
    std::size_t clicks = 0;
    std::vector<WORD> ends;
    for (const Command& command : dialogCommands) {
        // The comparison adds 0 or 1, and checking the code as well as the id keeps other
        // notifications from box 1000 out of the count.
        clicks += command.id == 1000 && command.code == BN_CLICKED;
        if (command.id == IDOK || command.id == IDCANCEL)
            ends.push_back(command.id);
    }
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(ends, c.ends);
    SetFocus(nullptr);
    DestroyWindow(dialog);
}

using testing_support::kControl;
using testing_support::kShift;

// With two tab stops, two Tabs end where they began and Shift+Tab from the first lands on the
// last. After Tab "1000" is selected, so '2' replaces it and the other digits append, giving
// "2500". In the Ctrl+A case End first drops that selection, so '7' would give "10007" unless
// Ctrl+A selected the text again. The names become test name suffixes and must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogKeys,
    ::testing::Values(
        DialogKeysCase{"SpaceTicksTheFocusedBox", {{VK_SPACE, 0}}, 1000, BST_CHECKED, u"1000", 1, {}},
        DialogKeysCase{"SpaceAgainClearsIt", {{VK_SPACE, 0}, {VK_SPACE, 0}}, 1000, BST_UNCHECKED, u"1000", 2, {}},
        DialogKeysCase{"TabSelectsTheFieldSoTypingReplaces",
                       {{VK_TAB, 0}, {'2', 0}, {'5', 0}, {'0', 0}, {'0', 0}},
                       1004,
                       BST_UNCHECKED,
                       u"2500",
                       0,
                       {}},
        DialogKeysCase{
            "CtrlAInTheField", {{VK_TAB, 0}, {VK_END, 0}, {'A', kControl}, {'7', 0}}, 1004, BST_UNCHECKED, u"7", 0, {}},
        DialogKeysCase{"ShiftTabGoesBack", {{VK_TAB, 0}, {VK_TAB, kShift}}, 1000, BST_UNCHECKED, u"1000", 0, {}},
        DialogKeysCase{"TabGoesRound", {{VK_TAB, 0}, {VK_TAB, 0}}, 1000, BST_UNCHECKED, u"1000", 0, {}},
        DialogKeysCase{"ShiftTabFromTheFirstGoesToTheLast", {{VK_TAB, kShift}}, 1004, BST_UNCHECKED, u"1000", 0, {}},
        DialogKeysCase{"EnterIsOk", {{VK_RETURN, 0}}, 1000, BST_UNCHECKED, u"1000", 0, {IDOK}},
        DialogKeysCase{"EscapeIsCancel", {{VK_ESCAPE, 0}}, 1000, BST_UNCHECKED, u"1000", 0, {IDCANCEL}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogTest, KeysForAHiddenControlGoToTheFirstVisibleTabStop)
{
    using namespace testing_support;
    ce::windows::ResetKeyState();
    HWND dialog = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(300), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemText(dialog, 1004, u"1000");
    HandleWaiting(dialog);
    HWND box = GetDlgItem(dialog, 1000);
    ASSERT_EQ(GetFocus(), box);
    ShowWindow(box, SW_HIDE); // a page switched away under the focus
    // The key is pressed while the box that had the focus is hidden. A result of "7" rather than
    // "71000" or "10007" shows that the field's text was selected before the character arrived.
    PressKey('7', 0, dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1004));
    WCHAR text[16] = {};
    GetDlgItemText(dialog, 1004, text, 16);
    EXPECT_EQ(std::u16string_view(text), u"7") << "the field took the focus with its text selected, then the key";
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1000), static_cast<UINT>(BST_UNCHECKED));
    SetFocus(nullptr);
    DestroyWindow(dialog);
}

} // namespace
} // namespace controls_test
