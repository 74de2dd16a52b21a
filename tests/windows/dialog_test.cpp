#include <gtest/gtest.h>

#include <vector>

#include "recorder.h"
#include "support/keyboard.h"
#include "template_writer.h"
#include "windows/dialog_manager.h"
#include "windows/key_state.h"

namespace {

struct DialogRun {
    std::vector<UINT> commands;
    int ticks = 0;
    int outsideTicks = 0;
    // Set by the test before creation and returned from WM_INITDIALOG, unlike the other fields,
    // which the callbacks fill in.
    BOOL initResult = TRUE;
    HWND focusAfterInit = nullptr;
    HWND dialog = nullptr;
};
DialogRun* run = nullptr;

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        run->dialog = dialog;
        // Ticks arrive only while someone pumps messages, as DialogBoxIndirectParam does; the
        // tests that create a modeless dialog run no message loop.
        SetTimer(dialog, 1, 5, nullptr);
        return run->initResult;
    case WM_TIMER:
        if (++run->ticks == 1)
            run->focusAfterInit = GetFocus();
        // Equality rather than >= posts the keys once although the timer goes on ticking. They are
        // posted, not sent, because the modal loop translates dialog keys only in messages it
        // takes from the queue.
        if (run->ticks == 2) {
            // Keys typed into the dialog's controls.
            HWND edit = GetDlgItem(dialog, 101);
            PostMessage(edit, WM_KEYDOWN, VK_TAB, 0);
            PostMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
        }
        return TRUE;
    case WM_COMMAND:
        run->commands.push_back(LOWORD(wParam));
        // IDCANCEL is recorded but does not end the dialog, so the Enter posted after Escape still
        // gets through. 42 differs from the failure results and from both command ids, so it can
        // only have come from here.
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 42);
        return TRUE;
    }
    return FALSE;
}

void CALLBACK OutsideTimer(HWND, UINT, UINT_PTR, DWORD)
{
    ++run->outsideTicks;
}

// Control 102 sits above and to the left of 101 but comes later in the template, so focus on 101
// proves that template order decides and not position. The label has no WS_TABSTOP and must be
// passed over.
TemplateWriter SmallDialog()
{
    TemplateWriter dialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 162, 166, u"Settings");
    dialog.Control(100, u"Recorder", u"label", WS_VISIBLE, 10, 10, 60, 10)
        .Control(101, u"Recorder", u"", WS_VISIBLE | WS_TABSTOP, 91, 97, 42, 12)
        .Control(102, u"Recorder", u"", WS_VISIBLE | WS_TABSTOP, 31, 22, 79, 11);
    return dialog;
}

TEST(Dialogs, ModalLoopKeepsTimersRunningAndReturnsWhatEndDialogGave)
{
    RegisterRecorder();
    DialogRun state;
    run = &state;
    HWND outside = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // This window has no tie to the dialog, so its ticks show that the modal loop dispatches
    // messages for the whole thread.
    SetTimer(outside, 9, 5, OutsideTimer);
    TemplateWriter dialog = SmallDialog();
    INT_PTR result = DialogBoxIndirectParam(nullptr, dialog.Get(), nullptr, TestDialogProc, 0);
    EXPECT_EQ(result, 42);
    EXPECT_GE(state.ticks, 2);
    EXPECT_GE(state.outsideTicks, 1) << "other windows' timers fire inside the modal loop";
    // Tab moved the focus on; Escape and Enter became the dialog's commands.
    EXPECT_EQ(state.commands, (std::vector<UINT>{IDCANCEL, IDOK}));
    EXPECT_FALSE(IsWindow(state.dialog));
    DestroyWindow(outside);
    run = nullptr;
}

TEST(Dialogs, InitResultDecidesTheFocus)
{
    RegisterRecorder();
    for (BOOL initResult : {TRUE, FALSE}) {
        DialogRun state;
        state.initResult = initResult;
        run = &state;
        // Clears any focus left from before. FALSE tells the dialog manager to leave the focus
        // alone, which can be checked only from a known starting point.
        SetFocus(nullptr);
        TemplateWriter dialog = SmallDialog();
        HWND made = CreateDialogIndirectParam(nullptr, dialog.Get(), nullptr, TestDialogProc, 0);
        ASSERT_NE(made, nullptr);
        if (initResult)
            EXPECT_EQ(GetFocus(), GetDlgItem(made, 101)) << "the first tab stop in template order";
        else
            EXPECT_EQ(GetFocus(), nullptr);
        DestroyWindow(made);
        run = nullptr;
    }

    // With nothing to tab to, the dialog itself takes the focus, so Escape
    // still reaches it.
    DialogRun state;
    run = &state;
    SetFocus(nullptr);
    TemplateWriter labels(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 140, 73, u"About");
    labels.Control(100, u"Recorder", u"label", WS_VISIBLE, 10, 10, 60, 10);
    HWND made = CreateDialogIndirectParam(nullptr, labels.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetFocus(), made);
    DestroyWindow(made);
    run = nullptr;
}

TEST(Dialogs, TheFocusFollowsTheFrontWindowAndComesBackToTheSameControl)
{
    RegisterRecorder();
    DialogRun state;
    run = &state;
    TemplateWriter dialog(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 162, 166, u"Settings");
    dialog.Control(101, u"Recorder", u"", WS_VISIBLE | WS_TABSTOP, 10, 10, 40, 12)
        .Control(102, u"Recorder", u"", WS_VISIBLE | WS_TABSTOP, 10, 30, 40, 12);
    HWND made = CreateDialogIndirectParam(nullptr, dialog.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(made, nullptr);
    HWND second = GetDlgItem(made, 102);
    // Picks the second tab stop on purpose: a dialog that merely refocused its first one on
    // activation would fail the later check.
    SetFocus(second);
    HWND other = CreateWindowEx(0, u"Recorder", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(SetForegroundWindow(other));
    EXPECT_EQ(GetFocus(), other) << "keys go to the front window";
    ASSERT_TRUE(SetForegroundWindow(made));
    EXPECT_EQ(GetFocus(), second) << "the dialog gives the focus back to the control that had it";
    DestroyWindow(other);
    DestroyWindow(made);
    run = nullptr;
}

TEST(Dialogs, ControlsSitAtTheirDialogUnitRectangles)
{
    RegisterRecorder();
    DialogRun state;
    run = &state;
    TemplateWriter dialog = SmallDialog();
    HWND made = CreateDialogIndirectParam(nullptr, dialog.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(made, nullptr);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height, so a 4 by 8 rectangle maps to exactly one base unit each way.
    RECT units{0, 0, 4, 8};
    MapDialogRect(made, &units);
    // An 8-point dialog font gives the handheld's base units of about 6 by 13.
    EXPECT_GE(units.right, 5);
    EXPECT_LE(units.right, 7);
    EXPECT_GE(units.bottom, 11);
    EXPECT_LE(units.bottom, 14);
    // The edges follow from SmallDialog's position and size: 101 at 91,97 measuring 42 by 12 ends
    // at 133,109. A change there must be repeated here.
    const struct {
        int id;
        RECT dialogUnits;
    } controls[] = {{100, {10, 10, 70, 20}}, {101, {91, 97, 133, 109}}, {102, {31, 22, 110, 33}}};
    for (const auto& control : controls) {
        // Place and size map separately, as the dialog manager maps them.
        const RECT& du = control.dialogUnits;
        // Right and bottom carry the width and height, since rounding edges instead can differ by
        // a pixel. At a base width of 6 and with halves rounded up, 102 has left 46.5 to 47 and
        // width 118.5 to 119, ending at 166, while its edge of 110 units maps to 165.
        RECT expected{du.left, du.top, du.right - du.left, du.bottom - du.top};
        MapDialogRect(made, &expected);
        // Window rectangles are in screen coordinates but controls are placed from the client
        // corner, so the caption and frame have to be taken off.
        POINT origin{0, 0};
        ClientToScreen(made, &origin);
        RECT actual;
        GetWindowRect(GetDlgItem(made, control.id), &actual);
        EXPECT_EQ(actual.left - origin.x, expected.left) << control.id;
        EXPECT_EQ(actual.top - origin.y, expected.top) << control.id;
        EXPECT_EQ(actual.right - actual.left, expected.right) << control.id;
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom) << control.id;
    }
    RECT whole;
    GetWindowRect(made, &whole);
    // At a base width of 6, 162 units are 243 pixels; the tolerance accepts 228 to 252, which
    // leaves room for the frame and a slightly different font.
    EXPECT_NEAR(whole.right - whole.left, 240, 12) << "162 units fill the screen's width";
    DestroyWindow(made);
    run = nullptr;
}

TEST(Dialogs, AMissingControlClassFailsTheDialog)
{
    DialogRun state;
    run = &state;
    TemplateWriter dialog(WS_POPUP, 0, 0, 50, 50, u"Broken");
    dialog.Control(1, u"NoSuchClass", u"", WS_VISIBLE, 0, 0, 10, 10);
    // The two calls report the same failure differently, null for a modeless dialog and -1 for a
    // modal one. The handle is stored only in WM_INITDIALOG, so its staying null shows that
    // controls are created before that message is sent.
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, dialog.Get(), nullptr, TestDialogProc, 0), nullptr);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, dialog.Get(), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(state.dialog, nullptr) << "WM_INITDIALOG never came";
    run = nullptr;
}

// A control of the program's own class that says, by its dialog code, that
// it steps the dialog's pages: the page step keys reach it from anywhere in
// the dialog, the first shown and enabled one only, and other keys stay
// with the focus.
LRESULT CALLBACK PageStepperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS | ce::windows::kDlgcStepsPages;
    return RecordingProc(window, message, wParam, lParam);
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

std::vector<WPARAM> KeysDownFor(HWND window)
{
    std::vector<WPARAM> keys;
    for (const Recorded& r : recorded)
        if (r.window == window && r.message == WM_KEYDOWN)
            keys.push_back(r.wParam);
    return keys;
}

TEST(Dialogs, PageStepKeysGoToTheControlWhoseDialogCodeAsksForThem)
{
    using testing_support::kControl;
    using testing_support::PressKey;
    RegisterRecorder();
    WNDCLASS wc{};
    wc.lpfnWndProc = PageStepperProc;
    wc.lpszClassName = u"PageStepper";
    RegisterClass(&wc);
    ce::windows::ResetKeyState();
    TemplateWriter layout(WS_POPUP | WS_VISIBLE, 0, 0, 162, 166, u"Pages");
    layout.Control(101, u"Recorder", u"", WS_VISIBLE | WS_TABSTOP, 10, 10, 60, 12)
        .Control(102, u"PageStepper", u"", 0, 10, 30, 60, 12) // hidden
        .Control(103, u"PageStepper", u"", WS_VISIBLE | WS_DISABLED, 10, 50, 60, 12)
        .Control(104, u"PageStepper", u"", WS_VISIBLE, 10, 70, 60, 12)
        .Control(105, u"PageStepper", u"", WS_VISIBLE, 10, 90, 60, 12);
    HWND dialog = CreateDialogIndirectParam(nullptr, layout.Get(), nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND focus = GetDlgItem(dialog, 101);
    SetFocus(focus);
    recorded.clear();

    PressKey(VK_TAB, kControl, dialog);
    PressKey(VK_NEXT, kControl, dialog);
    PressKey(VK_NEXT, 0, dialog);
    EXPECT_EQ(KeysDownFor(GetDlgItem(dialog, 104)), (std::vector<WPARAM>{VK_TAB, VK_NEXT}));
    for (int other : {102, 103, 105})
        EXPECT_TRUE(KeysDownFor(GetDlgItem(dialog, other)).empty()) << other;
    EXPECT_EQ(KeysDownFor(focus), (std::vector<WPARAM>{VK_CONTROL, VK_CONTROL, VK_NEXT}))
        << "the modifiers and the Page key alone stay with the focus";
    DestroyWindow(dialog);
    recorded.clear();
}

} // namespace
