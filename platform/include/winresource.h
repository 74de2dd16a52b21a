// Resources compiled into each module, found through its instance handle.
//
// A module's instance handle (HINSTANCE, HMODULE) is the load address of its
// image. Resources are built into a module with ce_add_resources() from a
// resource script; they live as long as the module stays loaded.
//
// The Pocket PC menu bar resource is written as RCDATA with this layout,
// every field a 16-bit word:
//
//   menuId, buttonCount,
//   then for each button:
//     image         bitmap index, or I_IMAGENONE (-2, stored 0xFFFE)
//     command       WM_COMMAND id of the button
//     state         TBSTATE_* flags
//     style         TBSTYLE_* flags (TBSTYLE_DROPDOWN for a menu button)
//     labelStringId string table id of the label; 0 = no label
//     popupIndex    index of the button's pop-up within menu menuId
//
// for example
//
//   102 RCDATA
//   BEGIN
//       102, 1,
//       I_IMAGENONE, 40007, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40009, 0
//   END
#pragma once

#include "windef.h"
#include "winerror.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// The resource of a module (null: the running program) by name and type,
// each a MAKEINTRESOURCE number, "#number" or a name compared without regard
// to case. Null with ERROR_RESOURCE_DATA_NOT_FOUND for a module without
// resources, ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's data; null (ERROR_INVALID_HANDLE) for a handle that is not
// one of this module's.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The bytes of loaded resource data, read-only; null for unknown data.
LPVOID LockResource(HGLOBAL data);
// The size in bytes of the resource; 0 for a handle that is not the module's.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies string id, at most max - 1 characters, into buffer and terminates
// it; returns the number copied, 0 when there is no such string. With max 0,
// buffer receives a read-only pointer to the unterminated string in the
// resource, and the result is its length.
int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int max);

// With null, the running program's module handle. Named modules are not
// known here (null, ERROR_MOD_NOT_FOUND).
HMODULE GetModuleHandle(LPCWSTR moduleName);
