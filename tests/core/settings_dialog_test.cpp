/*
 * Runs the options dialog against the registry of a temporary device. Tests store values, load
 * them into a real dialog or fill its controls by hand, save, and then compare the registry with
 * the global settings. Both directions stop at the first value that fails, so what a test expects
 * depends on the order in which values are handled. A replacement for RegSetValueEx lets one test
 * make a chosen write fail.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

#include <windows.h>

#include "settings.h"
#include "settings_ids.h"
#include "support/device_root.h"

// Writes of the value named here fail, so that a test can break a save
// part-way; every other write reaches the real registry.
static const WCHAR* failingValue = nullptr;

// Defined in the test program with the same signature, this takes the place of the library's
// function for callers bound to it at load time. It refuses the value named by failingValue and
// forwards the rest.
LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    using Real = LONG (*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    // RTLD_NEXT finds the next definition after this one, which avoids calling itself. The string
    // is the mangled C++ name and encodes the parameter types, so a changed signature needs a
    // changed string; otherwise the lookup gives null and writes return ERROR_PROC_NOT_FOUND.
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_Z13RegSetValueExP6HKEY__PKDsjjPKhj"));
    // The null test on valueName must come before wcscmp, because a key's default value has no
    // name.
    if (failingValue != nullptr && valueName != nullptr && wcscmp(valueName, failingValue) == 0)
        return ERROR_ACCESS_DENIED;
    return real ? real(key, valueName, reserved, type, data, dataSize) : ERROR_PROC_NOT_FOUND;
}

namespace {

using testing_support::TempDeviceRoot;

const WCHAR kSettingsKey[] = u"Software\\Quorvik\\Tallyport";
const int kBoxes[] = {IDC_SHOW_TCP, IDC_SHOW_ICMP, IDC_SHOW_UDP, IDC_SHOW_LISTENING, IDC_ONLY_CONNECTED};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // True for WM_INITDIALOG lets the system set the default focus; false for other messages
    // leaves them to the default handling.
    return message == WM_INITDIALOG;
}

// The options dialog, made from its template as the settings page makes it.
class OptionsDialog {
public:
    OptionsDialog()
    {
        HRSRC found = FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(500), RT_DIALOG);
        auto dialogTemplate = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(GetModuleHandle(nullptr), found)));
        dialog_ = CreateDialogIndirectParam(GetModuleHandle(nullptr), dialogTemplate, nullptr, PlainDialogProc, 0);
    }
    ~OptionsDialog() { DestroyWindow(dialog_); }

    HWND get() const { return dialog_; }
    bool Checked(int id) const { return SendDlgItemMessage(dialog_, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::u16string Field() const
    {
        // Room for 63 characters and the terminator; the zeroed buffer makes an empty field come
        // back as an empty string.
        WCHAR text[64] = {};
        GetDlgItemText(dialog_, IDC_REFRESH_RATE, text, 64);
        return text;
    }
    void SetField(const char16_t* text) { SetDlgItemText(dialog_, IDC_REFRESH_RATE, text); }
    void Check(int id, bool on) { SendDlgItemMessage(dialog_, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

private:
    HWND dialog_ = nullptr;
};

// Creates the key if needed and writes the given DWORDs. A failed ASSERT leaves just this
// function, not the test that called it. The writes go through the replacement above, so
// failingValue would affect them too.
void Store(std::initializer_list<std::pair<const WCHAR*, DWORD>> values)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : values)
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// The stored value, or -1 when it is missing.
long long Stored(const WCHAR* name)
{
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return -1;
    // The size passed in limits the read to four bytes, so a longer value counts as missing.
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG status = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The wider type keeps -1 apart from every DWORD, including 0xFFFFFFFF.
    return status == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings object is global and keeps what an earlier test loaded or saved, so each
        // test starts from these values.
        settings = Settings{1, 1, 1, 0, 0, 1000};
        // The test of the failing save leaves this set; without the reset a later test in the same
        // process would lose its UDP write.
        failingValue = nullptr;
    }
    // Each test gets its own device, which the case without a settings key relies on.
    TempDeviceRoot device;
};

TEST_F(SettingsDialog, StoredValuesAreReflectedOnlyWhenExactlyOne)
{
    Store({{u"TCP", 1}, {u"UDP", 0}, {u"ICMP", 1}, {u"Listen", 1}, {u"Connected", 0}, {u"Refresh", 500}});
    OptionsDialog dialog;
    LoadTodayItemSettings(dialog.get());
    EXPECT_TRUE(dialog.Checked(IDC_SHOW_TCP));
    EXPECT_TRUE(dialog.Checked(IDC_SHOW_ICMP));
    EXPECT_TRUE(dialog.Checked(IDC_SHOW_LISTENING));
    EXPECT_FALSE(dialog.Checked(IDC_SHOW_UDP));
    EXPECT_FALSE(dialog.Checked(IDC_ONLY_CONNECTED));
    EXPECT_EQ(dialog.Field(), u"500");
}

TEST_F(SettingsDialog, AValueOtherThanOneStaysClearAndIsSavedAsZero)
{
    // UDP holds 2, which is neither on nor the 0 that a save writes, so the test can see the value
    // being rewritten.
    Store({{u"TCP", 1}, {u"UDP", 2}, {u"ICMP", 1}, {u"Listen", 0}, {u"Connected", 1}, {u"Refresh", 750}});
    OptionsDialog dialog;
    LoadTodayItemSettings(dialog.get());
    EXPECT_FALSE(dialog.Checked(IDC_SHOW_UDP));
    SaveSettings(dialog.get());
    EXPECT_EQ(Stored(u"UDP"), 0);
    EXPECT_EQ(Stored(u"TCP"), 1);
    EXPECT_EQ(Stored(u"Connected"), 1);
    EXPECT_EQ(Stored(u"Refresh"), 750);
    EXPECT_EQ(settings.showUdp, 0u);
}

// ICMP is the gap: TCP and UDP are handled before it and reach their boxes. Listen, Connected and
// Refresh are stored but stay unreflected, so saving the half-filled dialog replaces their 1, 1
// and 250 with 0, 0 and 1000.
TEST_F(SettingsDialog, AMissingValueStopsTheReflectionAndTheSaveFillsItIn)
{
    Store({{u"TCP", 1}, {u"UDP", 1}, {u"Listen", 1}, {u"Connected", 1}, {u"Refresh", 250}});
    OptionsDialog dialog;
    LoadTodayItemSettings(dialog.get());
    EXPECT_TRUE(dialog.Checked(IDC_SHOW_TCP));
    EXPECT_TRUE(dialog.Checked(IDC_SHOW_UDP));
    for (int id : {IDC_SHOW_ICMP, IDC_SHOW_LISTENING, IDC_ONLY_CONNECTED})
        EXPECT_FALSE(dialog.Checked(id)) << id;
    EXPECT_EQ(dialog.Field(), u"");
    SaveSettings(dialog.get());
    EXPECT_EQ(Stored(u"ICMP"), 0);
    EXPECT_EQ(Stored(u"Listen"), 0);
    EXPECT_EQ(Stored(u"Connected"), 0);
    EXPECT_EQ(Stored(u"Refresh"), 1000);
}

TEST_F(SettingsDialog, TheRefreshFieldDecidesThePeriod)
{
    // An empty field and a zero both give 1000. The text 0030 is read as decimal 30, not as an
    // octal number, and comes back as 30 when the dialog is reopened.
    const struct {
        const char16_t* typed;
        long long stored;
    } cases[] = {{u"", 1000}, {u"0", 1000}, {u"250", 250}, {u"0030", 30}, {u"5000", 5000}};
    for (const auto& c : cases) {
        OptionsDialog dialog;
        dialog.SetField(c.typed);
        SaveSettings(dialog.get());
        // Narrowing character by character is enough for the message, since the typed texts are
        // plain digits.
        EXPECT_EQ(Stored(u"Refresh"), c.stored) << std::string(c.typed, c.typed + wcslen(c.typed));
        EXPECT_EQ(settings.refreshMs, static_cast<DWORD>(c.stored));
        // A second dialog shows what was stored, not what is still standing in the first one's
        // field.
        OptionsDialog reopened;
        LoadTodayItemSettings(reopened.get());
        std::string digits = std::to_string(c.stored);
        EXPECT_EQ(reopened.Field(), std::u16string(digits.begin(), digits.end()));
    }
}

// Without a key the dialog keeps its clear boxes and empty field, so confirming it untouched
// stores zeros, although the settings in memory had three flags on.
TEST_F(SettingsDialog, ConfirmingWithNoKeyStoresEverythingOff)
{
    {
        OptionsDialog dialog;
        LoadTodayItemSettings(dialog.get());
        for (int id : kBoxes)
            EXPECT_FALSE(dialog.Checked(id)) << id;
        EXPECT_EQ(dialog.Field(), u"");
        SaveSettings(dialog.get());
    }
    for (const WCHAR* name : {u"TCP", u"UDP", u"ICMP", u"Listen", u"Connected"})
        EXPECT_EQ(Stored(name), 0);
    EXPECT_EQ(Stored(u"Refresh"), 1000);
    // The flags go back to 1 first, so the zeros expected below can come just from the stored
    // values. The null argument loads without a dialog.
    settings = Settings{1, 1, 1, 0, 0, 1000};
    LoadTodayItemSettings(nullptr);
    EXPECT_EQ(settings.showTcp, 0u);
    EXPECT_EQ(settings.showUdp, 0u);
    EXPECT_EQ(settings.showIcmp, 0u);
}

TEST_F(SettingsDialog, ASaveThatFailsPartWayKeepsWhatCameBefore)
{
    OptionsDialog dialog;
    // TCP is the one box left clear, so its successful write shows as a change from 1 to 0 in
    // memory.
    for (int id : kBoxes)
        dialog.Check(id, id != IDC_SHOW_TCP);
    dialog.SetField(u"300");
    settings = Settings{1, 1, 1, 0, 0, 1000};
    // TCP is written before UDP, so the save gets one value through and then stops. Each setting
    // in memory follows its own write, which is why refreshMs stays 1000 despite the 300 in the
    // field.
    failingValue = u"UDP";
    SaveSettings(dialog.get());
    EXPECT_EQ(Stored(u"TCP"), 0);
    EXPECT_EQ(settings.showTcp, 0u);
    for (const WCHAR* name : {u"UDP", u"ICMP", u"Listen", u"Connected", u"Refresh"})
        EXPECT_EQ(Stored(name), -1) << "not written";
    EXPECT_EQ(settings.showUdp, 1u);
    EXPECT_EQ(settings.showIcmp, 1u);
    EXPECT_EQ(settings.refreshMs, 1000u);
}

} // namespace
