// The setup library: the CAB installer's hook into installation and removal.
// Installing registers the Today item with the Today screen and starts the
// refresh tool; removing deletes the registration and has the Today screen
// reload at once. No entry point reads its arguments, and each answers 0.
#include <windows.h>
#include <afxwin.h>
#include <ce_setup.h>

extern "C" {
codeINSTALL_INIT Install_Init(HWND hwndParent, BOOL fFirstCall, BOOL fPreviouslyInstalled, LPCTSTR pszInstallDir);
codeINSTALL_EXIT Install_Exit(HWND hwndParent, LPCTSTR pszInstallDir, WORD cFailedDirs, WORD cFailedFiles,
                              WORD cFailedRegKeys, WORD cFailedRegVals, WORD cFailedShortcuts);
codeUNINSTALL_INIT Uninstall_Init(HWND hwndParent, LPCTSTR pszInstallDir);
codeUNINSTALL_EXIT Uninstall_Exit(HWND hwndParent);
}

namespace {

const WCHAR itemKeyPath[] = TEXT("Software\\Microsoft\\Today\\Items\\\"Tallyport\"");
const WCHAR itemsKeyPath[] = TEXT("Software\\Microsoft\\Today\\Items");
const WCHAR itemKeyName[] = TEXT("\"Tallyport\"");
const WCHAR itemLibrary[] = TEXT("\\Windows\\Tallyport.dll");
const WCHAR refreshTool[] = TEXT("\\Windows\\Tallynudge.exe");

LONG SetDwordValue(HKEY key, LPCWSTR name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Tells the Today screen to reload its items.
void SendTodayReload()
{
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0);
}

} // namespace

// Writes the Today item's registration; stops at the first write that fails,
// keeping what was written before it.
void RegisterTodayItem()
{
    HKEY itemKey = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, itemKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &itemKey,
                       &disposition) != ERROR_SUCCESS)
        return;
    if (SetDwordValue(itemKey, TEXT("Options"), 1) != ERROR_SUCCESS ||
        SetDwordValue(itemKey, TEXT("Enabled"), 1) != ERROR_SUCCESS ||
        SetDwordValue(itemKey, TEXT("Type"), 4) != ERROR_SUCCESS) {
        RegCloseKey(itemKey);
        return;
    }
    RegSetValueEx(itemKey, TEXT("DLL"), 0, REG_SZ, reinterpret_cast<const BYTE*>(itemLibrary),
                  static_cast<DWORD>((wcslen(itemLibrary) + 1) * sizeof(WCHAR)));
    RegCloseKey(itemKey);
}

// Deletes the Today item's registration, if there is one.
void UnregisterTodayItem()
{
    HKEY itemsKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, itemsKeyPath, 0, KEY_ALL_ACCESS, &itemsKey) != ERROR_SUCCESS)
        return;
    RegDeleteKey(itemsKey, itemKeyName);
    RegCloseKey(itemsKey);
}

codeINSTALL_INIT Install_Init(HWND /*hwndParent*/, BOOL /*fFirstCall*/, BOOL /*fPreviouslyInstalled*/,
                              LPCTSTR /*pszInstallDir*/)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    RegisterTodayItem();
    return codeINSTALL_INIT_CONTINUE;
}

codeINSTALL_EXIT Install_Exit(HWND /*hwndParent*/, LPCTSTR /*pszInstallDir*/, WORD /*cFailedDirs*/,
                              WORD /*cFailedFiles*/, WORD /*cFailedRegKeys*/, WORD /*cFailedRegVals*/,
                              WORD /*cFailedShortcuts*/)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The refresh tool runs on its own; nothing waits for it or holds it.
    CreateProcess(refreshTool, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    return codeINSTALL_EXIT_DONE;
}

codeUNINSTALL_INIT Uninstall_Init(HWND /*hwndParent*/, LPCTSTR /*pszInstallDir*/)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    UnregisterTodayItem();
    Sleep(0);
    // Sent whether or not there was a registration to delete.
    SendTodayReload();
    return codeUNINSTALL_INIT_CONTINUE;
}

codeUNINSTALL_EXIT Uninstall_Exit(HWND /*hwndParent*/)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return codeUNINSTALL_EXIT_DONE;
}
