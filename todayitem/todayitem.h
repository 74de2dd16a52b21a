// The Today item's module state and the operations its files share.
#pragma once

#include <stdio.h>
#include <string.h>

#include <windows.h>
#include <iphlpapi.h>
#include <todaycmn.h>

#include "resource.h"

#define ROTATION_TIMER 1
#define ITEM_WIDTH 240
#define ITEM_HEIGHT 23
#define SUMMARY_LENGTH 26

// Entry and window
extern HWND parentWindow;        // the Today window, parent of the item window
extern HINSTANCE moduleInstance; // this library, for its resources
extern HICON itemIcon;           // icon 102, drawn at the strip's left
extern POINT itemOrigin;         // last known client origin in the Today window
extern BOOL needBackground;      // the next paint takes a new capture
extern int tickCount;            // ticks spent on the current page, 0 to 3
extern int currentPage;          // 0 TCP, 1 UDP, 2 ICMP

extern "C" HWND TodayItemInitialize(TODAYLISTITEM* item, HWND todayWindow);
LRESULT CALLBACK TodayItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ItemHasMoved(HWND window);
void PaintTodayItem(HWND window, HDC dc);

// Painting
extern HDC backgroundDc;         // holds the captured background
extern HBITMAP backgroundBitmap; // the Today window's pixels under the item

void CaptureBackground(void);
void ReleaseBackground(void);
void DrawTcpPage(HWND window, HDC dc);
void DrawUdpPage(HWND window, HDC dc);
void DrawIcmpPage(HWND window, HDC dc);

// Summaries
extern WCHAR summaryLabel[SUMMARY_LENGTH];
extern WCHAR summaryValue1[SUMMARY_LENGTH];
extern WCHAR summaryValue2[SUMMARY_LENGTH];
extern WCHAR summaryValue3[SUMMARY_LENGTH];

// Options dialog
extern "C" INT_PTR CALLBACK TodayItemOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
