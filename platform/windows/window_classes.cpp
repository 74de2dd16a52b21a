// Window classes: RegisterClass, UnregisterClass, GetClassInfo, GetClassName.
#include <algorithm>

#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::WindowManager;

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    ATOM atom = windowClass ? WindowManager::Instance().RegisterClass(*windowClass) : 0;
    // The manager reports every failure as 0, so the reason is worked out afterwards: a string
    // name that can already be found means a duplicate, anything else a bad parameter. The null
    // and integer-name tests have to come before FindClass, which takes the name as a string.
    if (atom == 0)
        SetLastError(windowClass && windowClass->lpszClassName && !IS_INTRESOURCE(windowClass->lpszClassName) &&
                             WindowManager::Instance().FindClass(windowClass->lpszClassName)
                         ? ERROR_CLASS_ALREADY_EXISTS
                         : ERROR_INVALID_PARAMETER);
    return atom;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE)
{
    if (className == nullptr || IS_INTRESOURCE(className))
        return FALSE;
    if (!WindowManager::Instance().UnregisterClass(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, LPWNDCLASS windowClass)
{
    if (className == nullptr || IS_INTRESOURCE(className) || windowClass == nullptr)
        return FALSE;
    auto found = WindowManager::Instance().FindClass(className);
    if (!found) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass = found->info;
    // The caller gets its own pointer back as the name, so this field is good only as long as the
    // className buffer it passed in.
    windowClass->lpszClassName = className;
    return TRUE;
}

int GetClassName(HWND window, LPWSTR className, int maxCount)
{
    auto object = FindWindowObject(window);
    if (!object || className == nullptr || maxCount <= 0)
        return 0;
    std::u16string_view name = object->windowClass->name;
    // One place is kept for the terminator: with maxCount 5, "Button" gives "Butt" and returns 4,
    // and with maxCount 1 the result is an empty string and 0.
    int count = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
    std::copy_n(name.begin(), count, className);
    className[count] = 0;
    return count;
}
