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
};

// Every registration in the key's order; none when the key is missing.
std::vector<Registration> ReadRegistrations();
// Writes an item's "Enabled"; the registry's status.
LONG StoreEnabled(std::u16string_view name, bool enabled);

// One line on standard error about a registration that does not work.
void ReportBadItem(std::u16string_view name, const char* what);

} // namespace ce::today
