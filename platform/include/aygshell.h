// The Pocket PC shell: full-screen dialogs, the navigation bar's Done button
// and the menu bar along the bottom of the screen.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef struct tagSHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
} SHINITDLGINFO, *PSHINITDLGINFO;

#define SHIDIM_FLAGS 0x0001

#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010

typedef struct tagSHMENUBARINFO {
    DWORD cbSize; // 36 on the 32-bit device; sizeof(SHMENUBARINFO) here
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
} SHMENUBARINFO, *PSHMENUBARINFO;

#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010

#ifndef I_IMAGENONE
#define I_IMAGENONE (-2)
#endif
#ifndef TBSTATE_ENABLED
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#endif
#ifndef TBSTYLE_DROPDOWN
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_DROPDOWN 0x08
#define TBSTYLE_AUTOSIZE 0x10
#endif

BOOL SHInitDialog(PSHINITDLGINFO info);
// Reads the menu bar resource nToolBarId of hInstRes and the menu it names;
// FALSE, creating nothing, when either is missing or malformed.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
