/*
 * Reads and writes the owner's name in the registry and runs the modal dialog that edits it.
 * ShowOwnerPage starts the dialog, whose procedure fills the field from StoredOwnerName and, on
 * IDOK, passes the field's text to StoreOwnerName. The result of that write picks the dialog's end
 * code, so a refused write looks to the caller just like Escape: false.
 */
#include "owner_page.h"

#include <aygshell.h>

#include "resource.h"

namespace ce::today {

namespace {

constexpr WCHAR kOwnerKey[] = u"ControlPanel\\Owner";
constexpr WCHAR kNameValue[] = u"Name";
constexpr int kNameLength = 64; // with its terminator, as the owner line reads it

bool StoreOwnerName(const WCHAR* name)
{
    HKEY key;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kOwnerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return false;
    // REG_SZ data is counted in bytes with its terminator: a name of 5 characters takes (5 + 1) *
    // 2 = 12.
    DWORD size = static_cast<DWORD>((wcslen(name) + 1) * sizeof(WCHAR));
    LONG status = RegSetValueEx(key, kNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void InitOwnerPage(HWND page)
{
    SHINITDLGINFO info{SHIDIM_FLAGS, page, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
    SHInitDialog(&info);
    HWND field = GetDlgItem(page, IDC_OWNER_NAME);
    // The limit leaves out the terminator: 63 typed characters and the terminator fill the 64 of
    // ConfirmOwnerPage's buffer, so GetDlgItemText cuts nothing the user typed.
    SendMessage(field, EM_LIMITTEXT, kNameLength - 1, 0);
    SetWindowText(field, StoredOwnerName().c_str());
}

void ConfirmOwnerPage(HWND page)
{
    WCHAR name[kNameLength] = {};
    GetDlgItemText(page, IDC_OWNER_NAME, name, kNameLength);
    EndDialog(page, StoreOwnerName(name) ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK OwnerPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitOwnerPage(page);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            ConfirmOwnerPage(page);
            return TRUE;
        case IDCANCEL:
            EndDialog(page, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

std::u16string StoredOwnerName()
{
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kOwnerKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return std::u16string();
    WCHAR name[kNameLength] = {};
    DWORD size = sizeof name - sizeof(WCHAR);
    LONG status = RegQueryValueEx(key, kNameValue, nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(name) : std::u16string();
}

bool ShowOwnerPage(HINSTANCE instance, HWND screen)
{
    return DialogBoxParam(instance, MAKEINTRESOURCE(IDD_TODAY_OWNER), screen, OwnerPageProc, 0) == IDOK;
}

} // namespace ce::today
