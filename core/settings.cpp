/*
 * Keeps the shared settings record in step with a registry key and the controls of the options
 * dialog. Both loaders read the values in a fixed order and stop at the first flag they cannot
 * read, so later settings keep what they had in memory. Saving goes the other way, from the
 * controls to the registry and then to the record.
 */
#include "settings.h"

#include <winuser.h>

#include "settings_ids.h"

#define DEFAULT_REFRESH_MS 1000

// In field order: the three page switches on, both TCP filters off, then the refresh period in
// milliseconds.
Settings settings = {1, 1, 1, 0, 0, DEFAULT_REFRESH_MS};

static const WCHAR settingsKeyPath[] = TEXT("Software\\Quorvik\\Tallyport");

// The five flags in the order in which the Today item reads and the save
// writes them, each with its check box and the field it drives, if any.
typedef struct tagFlagSetting {
    LPCWSTR valueName;
    int checkBox;
    // NULL means the value passes only between registry and check box, leaving the record alone.
    DWORD* field;
} FlagSetting;

static const FlagSetting flagSettings[] = {
    {TEXT("TCP"), IDC_SHOW_TCP, &settings.showTcp},    {TEXT("UDP"), IDC_SHOW_UDP, &settings.showUdp},
    {TEXT("ICMP"), IDC_SHOW_ICMP, &settings.showIcmp}, {TEXT("Listen"), IDC_SHOW_LISTENING, NULL},
    {TEXT("Connected"), IDC_ONLY_CONNECTED, NULL},
};

// Opens but never creates the key, so this fails until something has made it. On TRUE the caller
// must close the key.
static BOOL OpenSettingsKey(HKEY* key)
{
    return RegOpenKeyEx(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS;
}

// Reads a value as a 32-bit number, whatever its stored type. Shorter data
// fills the low bytes; longer data cannot be read.
static BOOL ReadSetting(HKEY key, LPCWSTR valueName, DWORD* value)
{
    // Starting from zero keeps the bytes that shorter data leaves unwritten at 0: a single stored
    // byte of 5 reads as 5.
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueEx(key, valueName, NULL, NULL, (LPBYTE)&data, &size) != ERROR_SUCCESS)
        return FALSE;
    *value = data;
    return TRUE;
}

static BOOL WriteSetting(HKEY key, LPCWSTR valueName, DWORD value)
{
    return RegSetValueEx(key, valueName, 0, REG_DWORD, (const BYTE*)&value, sizeof(value)) == ERROR_SUCCESS;
}

void LoadViewerSettings(void)
{
    HKEY key;
    DWORD value;

    if (!OpenSettingsKey(&key))
        return;
    if (!ReadSetting(key, TEXT("Connected"), &value)) {
        RegCloseKey(key);
        return;
    }
    // Only 1 changes the flag; any other value leaves it as it is rather than clearing it.
    if (value == 1)
        settings.onlyConnected = 1;
    if (!ReadSetting(key, TEXT("Listen"), &value)) {
        RegCloseKey(key);
        return;
    }
    if (value == 1)
        settings.showListening = 1;
    if (ReadSetting(key, TEXT("Refresh"), &value))
        settings.refreshMs = value;
    RegCloseKey(key);
}

static void ReflectFlag(HWND dialog, int checkBox, DWORD value)
{
    if (dialog != NULL && value == 1)
        SendMessage(GetDlgItem(dialog, checkBox), BM_SETCHECK, BST_CHECKED, 0);
}

static void ReflectRefresh(HWND dialog, DWORD value)
{
    WCHAR text[16];

    if (dialog == NULL)
        return;
    // The longest result, -2147483648, takes 11 characters plus the terminator, so 16 are enough.
    _snwprintf(text, sizeof(text) / sizeof(text[0]), TEXT("%d"), (int)value);
    SetWindowText(GetDlgItem(dialog, IDC_REFRESH_RATE), text);
}

void LoadTodayItemSettings(HWND dialog)
{
    HKEY key;
    DWORD value;
    size_t i;

    if (!OpenSettingsKey(&key))
        return;
    for (i = 0; i < sizeof(flagSettings) / sizeof(flagSettings[0]); i++) {
        // If ICMP is missing, for example, the TCP and UDP switches are already updated, while the
        // other flags and the refresh period stay untouched.
        if (!ReadSetting(key, flagSettings[i].valueName, &value)) {
            RegCloseKey(key);
            return;
        }
        if (flagSettings[i].field != NULL)
            *flagSettings[i].field = value == 1 ? 1 : 0;
        ReflectFlag(dialog, flagSettings[i].checkBox, value);
    }
    if (ReadSetting(key, TEXT("Refresh"), &value)) {
        settings.refreshMs = value;
        ReflectRefresh(dialog, value);
    }
    RegCloseKey(key);
}

// The refresh period typed in the dialog: empty or 0 gives the default.
static DWORD ReadRefreshField(HWND dialog)
{
    HWND field = GetDlgItem(dialog, IDC_REFRESH_RATE);
    WCHAR text[256];
    LONG period;

    if (GetWindowTextLength(field) == 0)
        return DEFAULT_REFRESH_MS;
    // If the text cannot be fetched, the empty string converts to 0 and so gives the default, as
    // do letters such as abc.
    text[0] = 0;
    GetWindowText(field, text, sizeof(text) / sizeof(text[0]));
    period = _wtol(text);
    return period == 0 ? DEFAULT_REFRESH_MS : (DWORD)period;
}

void SaveSettings(HWND dialog)
{
    HKEY key;
    DWORD state;
    size_t i;

    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return;
    for (i = 0; i < sizeof(flagSettings) / sizeof(flagSettings[0]); i++) {
        state = SendMessage(GetDlgItem(dialog, flagSettings[i].checkBox), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        if (!WriteSetting(key, flagSettings[i].valueName, state)) {
            RegCloseKey(key);
            return;
        }
        // The record follows only after a successful write, so a flag that failed to save keeps
        // its old value in memory.
        if (flagSettings[i].field != NULL)
            *flagSettings[i].field = state;
    }
    settings.refreshMs = ReadRefreshField(dialog);
    WriteSetting(key, TEXT("Refresh"), settings.refreshMs);
    RegCloseKey(key);
}
