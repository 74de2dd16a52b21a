// The Today items registered under HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items,
// one subkey each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace ce::today {

struct Registration {
    std::u16string name; // the subkey's name, as it stands
    DWORD type = 0;      // 4: a custom item in a library of its own
    bool enabled = false;
    bool options = false;   // the library has an options dialog
    std::u16string library; // device path from "DLL"
    std::u16string fault;   // why the Today screen switched it off, from "Fault"
};

// Every registration in the key's order; none when the key is missing.
std::vector<Registration> ReadRegistrations();
// Writes an item's "Enabled"; the registry's status. Switched on, it has no
// fault any more.
LONG StoreEnabled(std::u16string_view name, bool enabled);
// Switches an item off ("Enabled" 0) with the reason in "Fault"; an empty
// name stands for every item whose "DLL" is the library. The names switched
// off, or none when the registry refused.
std::vector<std::u16string> SwitchOffForFault(std::u16string_view name, std::u16string_view library,
                                              std::u16string_view reason);
// Drops the fault of an item switched on again by other means (an installer
// that registers it anew).
void ForgetFault(std::u16string_view name);
// Device paths compared as the device compares them: without regard to case.
bool SameDevicePath(std::u16string_view left, std::u16string_view right);

// One line on standard error about a registration that does not work.
void ReportBadItem(std::u16string_view name, const char* what);
// What to report of an item whose library LoadLibrary refused with error:
// the cause, where it lies in the device and not in the item.
const char* LibraryFailure(DWORD error);

} // namespace ce::today
