// A dialog laid out as the viewer's main dialog, made from an in-memory
// template, whose procedure records each WM_NOTIFY with what the viewer reads
// while handling it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commctrl.h"
#include "drawing/color.h"
#include "drawing/png_io.h"
#include "windows.h"
#include "windows/painting.h"
#include "windows/input.h"
#include "windows/template_writer.h"
#include "windows/window_queries.h"

namespace common_controls_test {

constexpr int kListId = 1001;
constexpr int kTabId = 1006;

struct Note {
    UINT_PTR id;
    UINT code;
    int item = -1;         // NM_CLICK and LVN_*: the row
    int column = -1;       // NM_CLICK: the column under the tap
    POINT action{};        // NM_CLICK: the client point
    POINT messagePos{};    // GetMessagePos while the notification is handled
    int hitItem = -1;      // NM_CLICK: LVM_HITTEST at that position, as the viewer does
    LRESULT mark = -1;     // NM_CLICK: LVM_GETSELECTIONMARK
    LRESULT selected = -1; // TCN_*: TCM_GETCURSEL
};

inline std::vector<Note> notes;
inline bool refuseTabChange = false;
// What the dialog got that its controls passed on to it.
inline int wheelsToDialog = 0;
inline int sidewaysWheelsToDialog = 0;
inline int contextMenusToDialog = 0;

inline INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE; // the focus goes to the list, as in the viewer
    if (message == WM_MOUSEWHEEL)
        ++wheelsToDialog;
    if (message == WM_MOUSEHWHEEL)
        ++sidewaysWheelsToDialog;
    if (message == WM_CONTEXTMENU)
        ++contextMenusToDialog;
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    Note note{header->idFrom, header->code};
    DWORD position = GetMessagePos();
    note.messagePos = POINT{static_cast<SHORT>(LOWORD(position)), static_cast<SHORT>(HIWORD(position))};
    if (header->code == NM_CLICK) {
        const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        note.item = click->iItem;
        note.column = click->iSubItem;
        note.action = click->ptAction;
        LVHITTESTINFO hit{};
        hit.pt = note.messagePos;
        ScreenToClient(header->hwndFrom, &hit.pt);
        note.hitItem = static_cast<int>(SendMessage(header->hwndFrom, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        note.mark = SendMessage(header->hwndFrom, LVM_GETSELECTIONMARK, 0, 0);
    } else if (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED) {
        note.item = reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem;
    } else if (header->code == TCN_SELCHANGING || header->code == TCN_SELCHANGE) {
        note.selected = SendMessage(header->hwndFrom, TCM_GETCURSEL, 0, 0);
        if (header->code == TCN_SELCHANGING && refuseTabChange) {
            notes.push_back(note);
            SetWindowLongPtr(dialog, DWL_MSGRESULT, TRUE);
            return TRUE;
        }
    }
    notes.push_back(note);
    return FALSE; // the parent's answer is ignored but for the refusal above
}

// A pixel of a control's client area, from its dialog's surface.
inline ce::gdi::Pixel PixelAt(HWND control, int x, int y)
{
    POINT origin = ce::windows::ClientOriginInSurface(control);
    return ce::windows::SurfaceOf(control)->At(origin.x + x, origin.y + y);
}

class CommonControlsTest : public ::testing::Test {
protected:
    // The main dialog's list (0x50810001) and tab bar (0x50008000), in dialog units.
    void SetUp() override
    {
        InitCommonControls();
        TemplateWriter layout(WS_POPUP | WS_VISIBLE, 0, 0, 162, 166, u"Common controls");
        layout.Control(kListId, u"SysListView32", u"List1", 0x50810001, 0, 20, 161, 125)
            .Control(kTabId, u"SysTabControl32", u"Tab1", 0x50008000, 0, 151, 160, 16);
        dialog = CreateDialogIndirectParam(GetModuleHandle(nullptr), layout.Get(), nullptr, RecordingDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        list = GetDlgItem(dialog, kListId);
        tabs = GetDlgItem(dialog, kTabId);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(tabs, nullptr);
        Pump();
        notes.clear();
        refuseTabChange = false;
        wheelsToDialog = 0;
        contextMenusToDialog = 0;
    }

    void TearDown() override
    {
        // COMMON_CONTROLS_PNG=<folder> keeps each test's last picture, to look at.
        if (const char* folder = std::getenv("COMMON_CONTROLS_PNG")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
            std::replace(name.begin(), name.end(), '/', '_');
            ce::gdi::WritePng(*ce::windows::SurfaceOf(dialog), std::filesystem::path(folder) / name);
        }
        DestroyWindow(dialog);
        Pump();
        notes.clear();
    }

    // Dispatches everything waiting, paints included, through GetMessage.
    static void Pump()
    {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessage(&message, nullptr, 0, 0) <= 0)
                break;
            DispatchMessage(&message);
        }
    }

    // A tap at a client point of a control, as the display delivers it.
    static void Tap(HWND control, POINT client)
    {
        POINT screen = ScreenPoint(control, client);
        ce::windows::PostPointerMessage(WM_LBUTTONDOWN, screen);
        ce::windows::PostPointerMessage(WM_LBUTTONUP, screen);
        Pump();
    }

    static POINT ScreenPoint(HWND control, POINT client)
    {
        ClientToScreen(control, &client);
        return client;
    }

    static int CountPixels(HWND control, RECT area, ce::gdi::Pixel pixel)
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += PixelAt(control, x, y) == pixel ? 1 : 0;
        return count;
    }

    // Pixels near a colour: text is smoothed, so its strokes blend into the background.
    static int CountNear(HWND control, RECT area, ce::gdi::Pixel pixel)
    {
        auto near = [pixel](ce::gdi::Pixel p) {
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((pixel >> shift) & 0xFF)) > 48)
                    return false;
            return true;
        };
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += near(PixelAt(control, x, y)) ? 1 : 0;
        return count;
    }

    static std::vector<UINT> Codes(UINT_PTR id)
    {
        std::vector<UINT> codes;
        for (const Note& note : notes)
            if (note.id == id)
                codes.push_back(note.code);
        return codes;
    }

    static ce::gdi::Pixel SysPixel(int index) { return ce::gdi::ToPixel(GetSysColor(index)); }

    HWND dialog = nullptr;
    HWND list = nullptr;
    HWND tabs = nullptr;
};

} // namespace common_controls_test
