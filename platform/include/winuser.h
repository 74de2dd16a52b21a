// The window manager's interface: windows, messages and the controls' messages.
#pragma once

#include "windef.h"
#include "winerror.h"

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowText(HWND window, LPCWSTR text);
int GetWindowTextLength(HWND window);
int GetWindowText(HWND window, LPWSTR buffer, int maxCount);
