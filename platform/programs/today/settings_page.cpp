/*
 * Runs the modal settings dialog for the custom items of the Today screen. ShowSettingsPage
 * collects the items into an OpenPage on its stack and passes its address to the dialog procedure,
 * which keeps it in the window's user data. Row numbers tie everything together: a row is an index
 * into the items and also the offset of its controls' ids. Switches are written only when the page
 * is accepted, while an options dialog runs at once on top of the page.
 */
#include "settings_page.h"

#include <aygshell.h>
#include <todaycmn.h>

#include "item_host.h"
#include "registrations.h"
#include "resource.h"

namespace ce::today {

namespace {

// Row 2 has check box 2002 and options button 3002. The two id ranges stay apart for up to 1000
// rows.
constexpr int kFirstCheckBox = 2000;
constexpr int kFirstOptionsButton = 3000;
constexpr int kRowTop = 28;
constexpr int kRowHeight = 26;

// What the open page shows; the page is modal, so there is one at a time.
struct OpenPage {
    ItemHost* host = nullptr;
    std::vector<Registration> items;
    bool changed = false;
};

void AddRows(HWND page, OpenPage& open)
{
    auto font = static_cast<WPARAM>(SendMessage(page, WM_GETFONT, 0, 0));
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(page, GWL_HINSTANCE));
    for (std::size_t row = 0; row < open.items.size(); ++row) {
        const Registration& item = open.items[row];
        // Row 2 starts at 28 + 2 * 26 = 80.
        int top = kRowTop + static_cast<int>(row) * kRowHeight;
        HWND box = CreateWindowEx(
            0, u"BUTTON", item.name.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 8, top, 150, 20,
            page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstCheckBox + row)), instance, nullptr);
        SendMessage(box, WM_SETFONT, font, 0);
        SendMessage(box, BM_SETCHECK, item.enabled ? BST_CHECKED : BST_UNCHECKED, 0);
        if (!item.options)
            continue;
        HWND button = CreateWindowEx(
            0, u"BUTTON", u"Options...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 164, top - 1, 68, 22, page,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstOptionsButton + row)), instance, nullptr);
        SendMessage(button, WM_SETFONT, font, 0);
    }
}

// Dialog 500 of the item's library, run by its export 241.
void OpenItemOptions(HWND page, OpenPage& open, std::size_t row)
{
    const Registration& item = open.items[row];
    HMODULE module = open.host->Library(item.library);
    if (module == nullptr) {
        ReportBadItem(item.name, "has no library it can load");
        return;
    }
    // GetProcAddress takes an ordinal in place of a name when the value fits in the low word of
    // the pointer.
    auto procedure = reinterpret_cast<DLGPROC>(
        GetProcAddress(module, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(ORDINAL_OPTIONSDIALOGPROC))));
    HRSRC found = FindResource(module, MAKEINTRESOURCE(500), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    // Both parts are looked up before either is used, so an item lacking one of them is reported
    // once and no dialog opens.
    if (procedure == nullptr || loaded == nullptr) {
        ReportBadItem(item.name, "has no options dialog");
        return;
    }
    DialogBoxIndirectParam(module, static_cast<LPCDLGTEMPLATE>(LockResource(loaded)), page, procedure, 0);
}

void SaveSwitches(HWND page, OpenPage& open)
{
    for (std::size_t row = 0; row < open.items.size(); ++row) {
        bool on =
            SendMessage(GetDlgItem(page, kFirstCheckBox + static_cast<int>(row)), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Only switches that differ from the stored state are written, and a failed write doesn't
        // count as a change.
        if (on != open.items[row].enabled && StoreEnabled(open.items[row].name, on) == ERROR_SUCCESS)
            open.changed = true;
    }
}

INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is null for messages that arrive before WM_INITDIALOG has stored the pointer.
    auto* open = reinterpret_cast<OpenPage*>(GetWindowLongPtr(page, DWL_USER));
    switch (message) {
    case WM_INITDIALOG: {
        open = reinterpret_cast<OpenPage*>(lParam);
        SetWindowLongPtr(page, DWL_USER, lParam);
        SHINITDLGINFO info{SHIDIM_FLAGS, page, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
        SHInitDialog(&info);
        AddRows(page, *open);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (open == nullptr)
            return FALSE;
        if (id == IDOK) {
            SaveSwitches(page, *open);
            EndDialog(page, IDOK);
            return TRUE;
        }
        // Id 3002 gives row 2. A smaller id would wrap to a huge row, and the range test below
        // turns it away.
        std::size_t row = static_cast<std::size_t>(id - kFirstOptionsButton);
        if (id >= kFirstOptionsButton && row < open->items.size() && HIWORD(wParam) == BN_CLICKED) {
            OpenItemOptions(page, *open, row);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace

bool ShowSettingsPage(HINSTANCE instance, HWND screen, ItemHost& host)
{
    // The dialog procedure holds a pointer to this local, which stays valid because DialogBoxParam
    // returns only after the dialog has ended.
    OpenPage open;
    open.host = &host;
    for (auto& registration : ReadRegistrations())
        if (registration.type == tlitCustom)
            open.items.push_back(std::move(registration));
    DialogBoxParam(instance, MAKEINTRESOURCE(IDD_TODAY_SETTINGS), screen, SettingsPageProc,
                   reinterpret_cast<LPARAM>(&open));
    return open.changed;
}

} // namespace ce::today
