// The platform's own window classes, registered once at start-up.
#pragma once

#include <functional>
#include <span>

#include "winuser.h"

namespace ce::windows {

struct SystemClass {
    const char16_t* name;
    WNDPROC procedure;
    UINT style = 0;
    int extraBytes = 0;
    int background = -1; // a system colour index for the background brush, or none
};

// Registers each class that is not registered yet.
void RegisterSystemClasses(std::span<const SystemClass> classes);

// Unregisters the classes whose window procedure lies in a library (inLibrary
// claims the address), before the library is unloaded. While a window of
// one of them, or a window or dialog whose procedure lies in the library,
// still exists, nothing is unregistered and the answer is false: its
// procedure would be gone with the library.
bool UnregisterLibraryClasses(const std::function<bool(const void* address)>& inLibrary);

// The class of dialogs made from templates, and the room it keeps for
// DWL_MSGRESULT, DWL_DLGPROC and DWL_USER.
inline constexpr char16_t kDialogClass[] = u"Dialog";
inline constexpr int kDialogExtraBytes = 12;
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ce::windows
