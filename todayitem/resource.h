// Resource and control identifiers of the Today item.
#pragma once

#define IDI_TODAYITEM 102
#define IDD_TODAY_OPTIONS 500

// The options dialog's controls, as the settings store knows them.
#include "../core/settings_ids.h"
