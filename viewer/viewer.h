// The viewer's module state and the operations its files share.
#pragma once

#include <stdio.h>
#include <string.h>

#include <windows.h>
#include <commctrl.h>
#include <iphlpapi.h>

#include "resource.h"

#define REFRESH_TIMER 1

extern HINSTANCE viewerInstance; // the program's module, for its resources
extern HWND mainDialog;          // the full-screen dialog, saved at initialisation
extern WCHAR pageTitle[256];     // the banner's title for the page on show

// Main dialog
BOOL ActivateRunningViewer(void);
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CreateViewerMenuBar(HWND dialog);
void CreatePageTabs(HWND dialog);

// Connection lists
void SetUpListColumns(HWND dialog);
void PutTcpRow(int row, LPCWSTR cells[6]);
void PutUdpRow(int row, LPCWSTR cells[3]);
void PutIcmpRow(int row, LPCWSTR cells[3]);
void TrimTcpRows(int rowCount);
void TrimUdpRows(int rowCount);

// Page switching and title banner
void ShowSelectedPage(HWND dialog);
void PaintTitleBanner(HWND dialog);

// Disconnect command
BOOL ShowDisconnectMenu(HWND dialog, const NMHDR* notification);
void DisconnectSelectedRow(HWND dialog);
void DeleteTcpConnection(LPCWSTR remoteAddress, LPCWSTR remotePort, LPCWSTR localAddress, LPCWSTR localPort);

// About box
BOOL OpenAboutBox(void);
BOOL ActivateOpenAbout(void);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void CloseAboutBox(void);
