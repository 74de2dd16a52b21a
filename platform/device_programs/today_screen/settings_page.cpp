/*
 * Runs a modal dialog that lists the custom items with a check box each and writes back the boxes
 * that were changed. ShowSettingsPage gathers the registrations into an OpenPage on its own stack
 * and hands its address to the dialog procedure, which keeps it in DWL_USER and passes it to the
 * helpers. A row's number in the list is also its index in OpenPage's vector; filling, choosing
 * and saving all rest on this. The boxes are stored only on Done, while an item's options dialog
 * runs nested inside the open page.
 */
#include "settings_page.h"

#include <algorithm>

#include <aygshell.h>
#include <commctrl.h>
#include <todaycmn.h>

#include "item_calls.h"
#include "item_host.h"
#include "registrations.h"
#include "resource.h"

namespace ce::today {

namespace {

// A list view keeps the check box as a state image number in bits 12 to 15: image 1 is the empty
// box (0x1000), image 2 the ticked one (0x2000).
constexpr UINT kClear = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr int kColumnSlack = 12; // the list's scroll bar, when the items overflow

// What the open page shows; the page is modal, so there is one at a time.
struct OpenPage {
    ItemHost* host = nullptr;
    // Filled before the dialog opens and not resized while it is up, so pointers and row numbers
    // into it stay good.
    std::vector<Registration> items;
    bool changed = false;
};

HWND ItemList(HWND page)
{
    return GetDlgItem(page, IDC_SETTINGS_ITEMS);
}

// The chosen row of the list, or -1.
int ChosenRow(HWND page)
{
    return static_cast<int>(SendMessage(ItemList(page), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

const Registration* ChosenItem(HWND page, const OpenPage& open)
{
    int row = ChosenRow(page);
    return row >= 0 && static_cast<std::size_t>(row) < open.items.size() ? &open.items[static_cast<std::size_t>(row)]
                                                                         : nullptr;
}

// The Options... button and, when the screen switched the item off, why.
void ShowChosenItem(HWND page, const OpenPage& open)
{
    // Goes by the registration as read when the page opened, not by the live box, so ticking a
    // faulted item leaves its reason on view. The fault has to read on from "it", as in "Switched
    // off: it crashed (SIGSEGV)".
    const Registration* item = ChosenItem(page, open);
    EnableWindow(GetDlgItem(page, IDC_SETTINGS_OPTIONS), item != nullptr && item->options ? TRUE : FALSE);
    std::u16string fault;
    if (item != nullptr && !item->enabled && !item->fault.empty())
        fault = u"Switched off: it " + item->fault + u". Tick it to turn it on again.";
    SetDlgItemText(page, IDC_SETTINGS_FAULT, fault.c_str());
}

// One row per item, named as the user knows it, its box checked when it is
// on; the first item the screen switched off chosen, or else the first row.
void FillList(HWND page, const OpenPage& open)
{
    HWND list = ItemList(page);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT client;
    GetClientRect(list, &client);
    LVCOLUMN column{};
    column.mask = LVCF_WIDTH;
    column.cx = client.right - kColumnSlack;
    SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (std::size_t row = 0; row < open.items.size(); ++row) {
        // A named copy, since pszText needs writable storage that lasts through the insert; the
        // list then keeps its own copy.
        std::u16string name = DisplayName(open.items[row].name);
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_STATE;
        item.iItem = static_cast<int>(row);
        item.pszText = name.data();
        item.state = open.items[row].enabled ? kChecked : kClear;
        item.stateMask = LVIS_STATEIMAGEMASK;
        SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (!open.items.empty()) {
        auto faulted = std::find_if(open.items.begin(), open.items.end(),
                                    [](const Registration& item) { return !item.enabled && !item.fault.empty(); });
        // The distance from the start is the row: with one item on, one switched off by the user
        // and one by a fault, the third gives row 2. Without a faulted item it is row 0, which
        // exists because the list is not empty.
        const WPARAM row = faulted != open.items.end() ? static_cast<WPARAM>(faulted - open.items.begin()) : 0;
        LVITEM chosen{};
        chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
        chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&chosen));
        SendMessage(list, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(row));
        SendMessage(list, LVM_ENSUREVISIBLE, row, FALSE);
    }
    // Called directly so that an empty list, which selects nothing, still gets its button disabled
    // and its line cleared.
    ShowChosenItem(page, open);
}

// Dialog 500 of the item's library, run by its export 241.
void OpenItemOptions(HWND page, OpenPage& open, std::size_t row)
{
    const Registration& item = open.items[row];
    HMODULE module = open.host->Library(item.library, item.name);
    if (module == nullptr) {
        ReportBadItem(item.name, LibraryFailure(GetLastError()));
        return;
    }
    auto procedure = reinterpret_cast<DLGPROC>(
        GetProcAddress(module, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(ORDINAL_OPTIONSDIALOGPROC))));
    HRSRC found = FindResource(module, MAKEINTRESOURCE(500), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (procedure == nullptr || loaded == nullptr) {
        ReportBadItem(item.name, "has no options dialog");
        return;
    }
    // The dialog's procedure is the item's code; the page's own wait for its
    // messages is not.
    ItemCallScope options(ItemCall::Options, item.name, item.library, module, false);
    DialogBoxIndirectParam(module, static_cast<LPCDLGTEMPLATE>(LockResource(loaded)), page, procedure, 0);
}

void OpenChosenOptions(HWND page, OpenPage& open)
{
    int row = ChosenRow(page);
    if (row >= 0 && static_cast<std::size_t>(row) < open.items.size() &&
        open.items[static_cast<std::size_t>(row)].options)
        OpenItemOptions(page, open, static_cast<std::size_t>(row));
}

// Writes only the boxes that differ from what was read: with items on, off, on and boxes on, on,
// off, rows 1 and 2 are stored and row 0 is left alone. The order of the && matters: StoreEnabled
// runs only for a difference, and changed is set only when a write succeeded.
void SaveSwitches(HWND page, OpenPage& open)
{
    HWND list = ItemList(page);
    for (std::size_t row = 0; row < open.items.size(); ++row) {
        // The macro gives 1 for ticked, 0 for clear and -1 for a row with no box, so a plain truth
        // test would take -1 as on.
        bool on = ListView_GetCheckState(list, row) == 1;
        if (on != open.items[row].enabled && StoreEnabled(open.items[row].name, on) == ERROR_SUCCESS)
            open.changed = true;
    }
}

void ListNotified(HWND page, OpenPage& open, const NMHDR& notification)
{
    if (notification.code == LVN_ITEMCHANGED)
        ShowChosenItem(page, open);
}

INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* open = reinterpret_cast<OpenPage*>(GetWindowLongPtr(page, DWL_USER));
    switch (message) {
    case WM_INITDIALOG: {
        open = reinterpret_cast<OpenPage*>(lParam);
        // Stored before FillList runs, because its inserts and selection send WM_NOTIFY back to
        // this procedure. Messages that come before WM_INITDIALOG find null here, hence the tests
        // below.
        SetWindowLongPtr(page, DWL_USER, lParam);
        SHINITDLGINFO info{SHIDIM_FLAGS, page, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
        SHInitDialog(&info);
        FillList(page, *open);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* notification = reinterpret_cast<const NMHDR*>(lParam);
        if (open == nullptr || notification == nullptr || notification->idFrom != IDC_SETTINGS_ITEMS)
            return FALSE;
        ListNotified(page, *open, *notification);
        return TRUE;
    }
    case WM_COMMAND: {
        if (open == nullptr)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            SaveSwitches(page, *open);
            EndDialog(page, IDOK);
            return TRUE;
        case IDCANCEL:
            // Escape leaves the switches as they were stored.
            EndDialog(page, IDCANCEL);
            return TRUE;
        case IDC_SETTINGS_OPTIONS:
            if (HIWORD(wParam) == BN_CLICKED)
                OpenChosenOptions(page, *open);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace

// The length test keeps a lone quote as it is, since one character is both front and back.
// "Tallyport" with its quotes has 11 characters, so substr(1, 9) remains.
std::u16string DisplayName(std::u16string_view name)
{
    // A key may carry its name in quotes, as "Tallyport" does; they are not
    // part of what the user reads.
    if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"')
        name = name.substr(1, name.size() - 2);
    return std::u16string(name);
}

bool ShowSettingsPage(HINSTANCE instance, HWND screen, ItemHost& host)
{
    // This stack frame lives long enough, since DialogBoxParam returns only after the dialog has
    // ended. If the dialog cannot open, changed stays false and the caller does not reload.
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
