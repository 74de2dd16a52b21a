// The window longs: GetWindowLong(Ptr) and SetWindowLong(Ptr) on the
// window's fields (GWL_*) and on its class's extra bytes (index 0 up).
#include <atomic>

#include "windows/window_manager.h"

using ce::windows::ExtraSlot;
using ce::windows::FindWindowObject;
using ce::windows::Window;
using ce::windows::WindowManager;

namespace {

// GWL_STYLE and GWL_EXSTYLE: the window hears of the change before it is
// made and may alter it (WM_STYLECHANGING), and hears after that it was made
// (WM_STYLECHANGED), so it can lay itself out again.
LONG_PTR ChangeStyle(HWND window, Window& object, int index, DWORD wanted)
{
    // The reference points into the window object, which stays alive through the messages below
    // because SetWindowLongPtr holds a shared_ptr to it.
    DWORD& field = index == GWL_STYLE ? object.style : object.exStyle;
    const DWORD previous = field;
    // The structure travels by address, so whatever the handler of WM_STYLECHANGING leaves in
    // styleNew is what gets stored.
    STYLESTRUCT change{previous, wanted};
    SendMessage(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    if (object.destroyed)
        return static_cast<LONG>(previous);
    field = change.styleNew;
    // The handler could write to styleOld too, so it is put back before the structure is sent
    // again.
    change.styleOld = previous;
    // A handler that restores the old style cancels the change, and then no WM_STYLECHANGED
    // follows.
    if (change.styleNew != previous)
        SendMessage(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    // Going through LONG keeps the sign: a style of 0x80000000 comes back negative, as
    // GetWindowLongPtr gives it.
    return static_cast<LONG>(previous);
}

} // namespace

LONG_PTR GetWindowLongPtr(HWND window, int index)
{
    // Extra bytes go through ReadWindowExtra, which reads the thread's recent windows in place.
    // Each of its results returns here, so only negative indexes reach the field look-up below.
    if (index >= 0) {
        LONG_PTR value = 0;
        switch (ce::windows::ReadWindowExtra(window, index, value)) {
        case WindowManager::ExtraRead::Read:
            return value;
        case WindowManager::ExtraRead::NoWindow:
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        case WindowManager::ExtraRead::NoSlot:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    auto object = FindWindowObject(window);
    if (!object) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(object->procedure);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(object->instance);
    case GWL_HWNDPARENT:
        // This is the parent for a WS_CHILD window and the owner for the others, since GetParent
        // chooses between them.
        return reinterpret_cast<LONG_PTR>(GetParent(window));
    case GWL_ID:
        return object->id;
    case GWL_STYLE:
        return static_cast<LONG>(object->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(object->exStyle);
    case GWL_USERDATA:
        return object->userData;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value)
{
    auto object = FindWindowObject(window);
    if (!object) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The styles are handled first because changing them sends messages. The other indexes just
    // swap a value.
    switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE:
        // A LONG from SetWindowLong arrives widened with its sign, and the cast to DWORD drops the
        // added upper bits again.
        return ChangeStyle(window, *object, index, static_cast<DWORD>(value));
    }
    // The old value has to be read before the store below, as it is the result of the call.
    LONG_PTR previous = GetWindowLongPtr(window, index);
    switch (index) {
    case GWL_WNDPROC:
        object->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_ID:
        object->id = static_cast<int>(value);
        break;
    case GWL_USERDATA:
        object->userData = value;
        break;
    default: {
        LONG_PTR* slot = ExtraSlot(*object, index);
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::atomic_ref(*slot).store(value, std::memory_order_relaxed); // read without the lock
    }
    }
    return previous;
}

LONG GetWindowLong(HWND window, int index)
{
    return static_cast<LONG>(GetWindowLongPtr(window, index));
}

LONG SetWindowLong(HWND window, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(window, index, value));
}
