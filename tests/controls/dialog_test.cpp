/*
 * Creates one dialog from a template resource and follows it through painting, a tap and typing,
 * then compares all notifications in the order they came. It keeps its own record, since the
 * dialog's procedure, not the fixture's host, is the parent here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls_fixture.h"

namespace controls_test {
namespace {

std::vector<Command> dialogCommands;

INT_PTR CALLBACK RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        dialogCommands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    // TRUE for WM_INITDIALOG lets the dialog set its default focus; FALSE for the rest, WM_COMMAND
    // included, leaves the default handling in place.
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

    // The place is in dialog units, which depend on the dialog's font, so the expected pixel
    // position is computed. Only left and top are used.
    RECT iconPlace{2, 2, 0, 0};
    MapDialogRect(dialog, &iconPlace);
    auto surface = ce::windows::SurfaceOf(dialog);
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
    SendMessage(box, WM_LBUTTONDOWN, 1, MAKELPARAM(2, 2));
    SendMessage(box, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1000), static_cast<UINT>(BST_CHECKED));

    HWND edit = GetDlgItem(dialog, 1004);
    SetFocus(edit);
    // The keys pass through the dialog's own message handling first. The field refuses the x, so
    // four keys leave 500 and give three EN_CHANGE.
    for (WPARAM key : {WPARAM{'5'}, WPARAM{'x'}, WPARAM{'0'}, WPARAM{'0'}}) {
        MSG typed{edit, WM_CHAR, key, 0, 0, {}};
        IsDialogMessage(dialog, &typed);
    }
    WCHAR text[16] = {};
    GetDlgItemText(dialog, 1004, text, 16);
    EXPECT_EQ(std::u16string(text), u"500");
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), SendMessage(dialog, WM_GETFONT, 0, 0)) << "the dialog's font";

    std::vector<Command> expected{{1000, BN_CLICKED, box}, {1004, EN_SETFOCUS, edit}};
    for (int i = 0; i < 3; ++i)
        expected.push_back({1004, EN_CHANGE, edit});
    EXPECT_EQ(dialogCommands, expected);
    SetFocus(nullptr);
    DestroyWindow(dialog);
}

} // namespace
} // namespace controls_test
