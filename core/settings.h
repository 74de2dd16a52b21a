// The settings key that the viewer and the Today item share, and the record
// that holds it in memory.
#pragma once

#include <windows.h>

typedef struct tagSettings {
    DWORD showTcp;
    DWORD showUdp;
    DWORD showIcmp;
    DWORD showListening;
    DWORD onlyConnected;
    DWORD refreshMs;
} Settings;

// The deliverable's one record; each deliverable links its own copy of the
// core. The defaults serve both: the viewer never reads the page switches and
// the Today item never reads the two TCP filters.
extern Settings settings;

void LoadViewerSettings(void);
void LoadTodayItemSettings(HWND dialog);
void SaveSettings(HWND dialog);
