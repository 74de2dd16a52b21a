// Resources of the Today screen.
#pragma once

#define IDM_TODAY 100
#define IDR_TODAY_MENUBAR 100
#define IDD_TODAY_SETTINGS 101
#define IDB_TODAY_THEME 102

#define IDC_SETTINGS_PROMPT 1000
#define IDS_SETTINGS 40001
#define IDM_TODAY_SETTINGS 40002
