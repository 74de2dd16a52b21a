// Icons and bitmaps loaded from a module's resources, and the image types of
// the static control's image messages.
#pragma once

#include "windef.h"
#include "winerror.h"

#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#endif

// The icon group resource `name` of the module (null: the running program),
// at the system icon size. Each call makes a new icon; DestroyIcon frees it.
// Null, with the last error set, when there is no such icon or its data is bad.
HICON LoadIcon(HINSTANCE instance, LPCWSTR name);
// The bitmap resource `name` of the module (null: the running program). The
// caller deletes it with DeleteObject. Null, with the last error set, when
// there is no such bitmap or its data is bad.
HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name);
