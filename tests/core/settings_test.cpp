/*
 * Checks how the two loaders turn registry values into the global settings. Each case takes a new
 * temporary device, stores some values, sets the globals to a known state, loads, and compares all
 * six fields. Both loaders stop at the first value they cannot read and leave later fields alone,
 * but they differ in the values they read and in whether a flag can be cleared.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "settings.h"
#include "support/device_root.h"

namespace {

using testing_support::TempDeviceRoot;

const WCHAR kSettingsKey[] = u"Software\\Quorvik\\Tallyport";
const Settings kDefaults = {1, 1, 1, 0, 0, 1000};

// A stored value: a DWORD, or raw bytes for values that cannot be read.
struct Stored {
    const WCHAR* name;
    // The length also picks the registry type in Store: four bytes are written as REG_DWORD, any
    // other length as REG_BINARY.
    std::vector<BYTE> bytes;
};

Stored Dword(const WCHAR* name, DWORD value)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    // Copies the value in the machine's own byte order, the form in which a DWORD is read back.
    return {name, std::vector<BYTE>(p, p + 4)};
}

// The key is created even for an empty list, which is how the case of an empty key arises. A
// failed ASSERT returns from here but does not stop the calling test.
void Store(const std::vector<Stored>& values)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const Stored& value : values)
        ASSERT_EQ(RegSetValueEx(key, value.name, 0, value.bytes.size() == 4 ? REG_DWORD : REG_BINARY,
                                value.bytes.data(), static_cast<DWORD>(value.bytes.size())),
                  ERROR_SUCCESS);
    RegCloseKey(key);
}

struct Expected {
    DWORD showTcp, showUdp, showIcmp, showListening, onlyConnected, refreshMs;
};

// EXPECT rather than ASSERT, so one run reports all the fields that differ; the text names the
// case, as the line numbers are the same for each.
void ExpectSettings(const Expected& expected, const char* what)
{
    EXPECT_EQ(settings.showTcp, expected.showTcp) << what;
    EXPECT_EQ(settings.showUdp, expected.showUdp) << what;
    EXPECT_EQ(settings.showIcmp, expected.showIcmp) << what;
    EXPECT_EQ(settings.showListening, expected.showListening) << what;
    EXPECT_EQ(settings.onlyConnected, expected.onlyConnected) << what;
    EXPECT_EQ(settings.refreshMs, expected.refreshMs) << what;
}

struct LoadCase {
    const char* what;
    // False leaves the key absent, which differs from a key that exists and holds nothing.
    bool keyExists;
    std::vector<Stored> stored;
    Expected expected;
};

// The viewer reads Connected, then Listen, then Refresh. With Listen missing, Connected 1 is
// already applied but Refresh 250 is never reached, giving onlyConnected 1 and a period of 1000. A
// value of 2 is a successful read, so the load goes on without setting the flag.
TEST(SettingsStore, ViewerLoadStopsAtFirstFailureAndOnlySetsFlagsOnOne)
{
    // Eight bytes do not fit a DWORD, so reading Refresh fails after both flags have been applied.
    const std::vector<BYTE> eightBytes(8, 0x01);
    const LoadCase cases[] = {
        {"no key", false, {}, {1, 1, 1, 0, 0, 1000}},
        {"empty key", true, {}, {1, 1, 1, 0, 0, 1000}},
        {"all set",
         true,
         {Dword(u"Connected", 1), Dword(u"Listen", 1), Dword(u"Refresh", 5000)},
         {1, 1, 1, 1, 1, 5000}},
        {"Connected missing stops the load",
         true,
         {Dword(u"Listen", 1), Dword(u"Refresh", 250)},
         {1, 1, 1, 0, 0, 1000}},
        {"Connected 2 is not on",
         true,
         {Dword(u"Connected", 2), Dword(u"Listen", 1), Dword(u"Refresh", 250)},
         {1, 1, 1, 1, 0, 250}},
        {"Listen missing stops before Refresh",
         true,
         {Dword(u"Connected", 1), Dword(u"Refresh", 250)},
         {1, 1, 1, 0, 1, 1000}},
        {"Refresh missing keeps the default",
         true,
         {Dword(u"Connected", 0), Dword(u"Listen", 0)},
         {1, 1, 1, 0, 0, 1000}},
        {"Refresh used unbounded",
         true,
         {Dword(u"Connected", 0), Dword(u"Listen", 0), Dword(u"Refresh", 1)},
         {1, 1, 1, 0, 0, 1}},
        {"Refresh longer than 4 bytes",
         true,
         {Dword(u"Connected", 1), Dword(u"Listen", 1), {u"Refresh", eightBytes}},
         {1, 1, 1, 1, 1, 1000}},
        {"names in another case",
         true,
         {Dword(u"CONNECTED", 1), Dword(u"listen", 1), Dword(u"rEfReSh", 40)},
         {1, 1, 1, 1, 1, 40}},
    };
    for (const LoadCase& c : cases) {
        // A new device for each case keeps values stored by one case from filling a gap in the
        // next.
        TempDeviceRoot device;
        if (c.keyExists)
            Store(c.stored);
        settings = kDefaults;
        LoadViewerSettings();
        ExpectSettings(c.expected, c.what);
    }
}

// Starting with both flags on shows that 0 and 7 leave them as they are. The period still changes
// to 300, so the load did get past them.
TEST(SettingsStore, ViewerLoadNeverClearsAFlag)
{
    TempDeviceRoot device;
    Store({Dword(u"Connected", 0), Dword(u"Listen", 7), Dword(u"Refresh", 300)});
    settings = kDefaults;
    settings.onlyConnected = 1;
    settings.showListening = 1;
    LoadViewerSettings();
    ExpectSettings({1, 1, 1, 1, 1, 300}, "flags set before the load");
}

// Here a stored value other than 1 turns a TCP, UDP or ICMP flag off. Listen and Connected do not
// change their fields: with both stored as 1 the fields stay 0. Connected must still be readable,
// because without it the load ends before Refresh and the period stays 1000.
TEST(SettingsStore, TodayItemLoadClearsFlagsAndStopsAtFirstFailure)
{
    const LoadCase cases[] = {
        {"no key", false, {}, {1, 1, 1, 0, 0, 1000}},
        {"all stored",
         true,
         {Dword(u"TCP", 1), Dword(u"UDP", 0), Dword(u"ICMP", 1), Dword(u"Listen", 1), Dword(u"Connected", 1),
          Dword(u"Refresh", 500)},
         {1, 0, 1, 0, 0, 500}},
        {"TCP 0 and UDP missing",
         true,
         {Dword(u"TCP", 0), Dword(u"ICMP", 0), Dword(u"Listen", 1), Dword(u"Connected", 1), Dword(u"Refresh", 250)},
         {0, 1, 1, 0, 0, 1000}},
        {"TCP 2 is off", true, {Dword(u"TCP", 2)}, {0, 1, 1, 0, 0, 1000}},
        {"Connected missing stops before Refresh",
         true,
         {Dword(u"TCP", 1), Dword(u"UDP", 1), Dword(u"ICMP", 0), Dword(u"Listen", 1), Dword(u"Refresh", 250)},
         {1, 1, 0, 0, 0, 1000}},
        {"all off",
         true,
         {Dword(u"TCP", 0), Dword(u"UDP", 0), Dword(u"ICMP", 0), Dword(u"Listen", 0), Dword(u"Connected", 0),
          Dword(u"Refresh", 1000)},
         {0, 0, 0, 0, 0, 1000}},
    };
    for (const LoadCase& c : cases) {
        TempDeviceRoot device;
        if (c.keyExists)
            Store(c.stored);
        settings = kDefaults;
        // With no dialog to fill, the call is tested purely for its effect on the global settings.
        LoadTodayItemSettings(nullptr);
        ExpectSettings(c.expected, c.what);
    }
}

TEST(SettingsStore, TodayItemLoadKeepsEarlierValuesBeyondTheFailure)
{
    TempDeviceRoot device;
    Store({Dword(u"TCP", 1)});
    // Values unlike the defaults show that a stopped load does not fall back to them: 42 stays 42
    // instead of becoming 1000.
    settings = {0, 0, 0, 0, 0, 42};
    LoadTodayItemSettings(nullptr);
    ExpectSettings({1, 0, 0, 0, 0, 42}, "values after the missing UDP keep what they held");
}

} // namespace
