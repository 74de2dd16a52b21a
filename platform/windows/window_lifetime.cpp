// A window's life: CreateWindowEx makes it and sends WM_CREATE, DestroyWindow
// takes it, its children and the windows it owns away, IsWindow tells
// whether it is still there.
#include <algorithm>
#include <atomic>

#include "windows/message_queue.h"
#include "windows/painting.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::ForeignOwnerOf;
using ce::windows::Window;
using ce::windows::WindowManager;

namespace {

// An integer resource value in the pointer must not be read as a string, so it counts as no text,
// just like null.
std::u16string_view TextOrEmpty(LPCWSTR text)
{
    return text == nullptr || IS_INTRESOURCE(text) ? std::u16string_view() : std::u16string_view(text);
}

// The window hears WM_DESTROY before its children do, but is removed after them. Setting the flag
// first makes a DestroyWindow call from its handler fail instead of recursing, while the handle
// can still be looked up until Remove.
void DestroyTree(const std::shared_ptr<Window>& window)
{
    window->destroyed = true;
    SendMessage(window->handle, WM_DESTROY, 0, 0);
    // Walks a copy, because handlers run during the loop may change the child list; a child that
    // has gone meanwhile is skipped.
    for (HWND child : std::vector<HWND>(window->children))
        if (auto object = FindWindowObject(child))
            DestroyTree(object);
    window->queue->KillTimers(window->handle);
    WindowManager::Instance().Remove(window->handle);
}

} // namespace

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (className == nullptr || IS_INTRESOURCE(className)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto windowClass = WindowManager::Instance().FindClass(className);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    std::shared_ptr<Window> parentObject;
    if (parent != nullptr) {
        parentObject = FindWindowObject(parent);
        if (!parentObject) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    } else if (style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    static std::atomic<std::uint64_t> created{0};
    auto window = std::make_shared<Window>(ce::windows::WindowIdentity{
        windowClass, instance, std::this_thread::get_id(), ce::windows::MessageQueue::ForCurrentThread(), ++created});
    window->procedure = windowClass->info.lpfnWndProc;
    window->style = style;
    window->exStyle = exStyle;
    window->text = std::u16string(TextOrEmpty(windowName));
    window->extra.assign(static_cast<std::size_t>(std::max(windowClass->info.cbWndExtra, 0) + 3) / 4, 0);
    if (style & WS_CHILD) {
        window->parent = parent;
        window->id = static_cast<int>(reinterpret_cast<std::intptr_t>(menu));
    } else {
        window->owner = parent;
    }
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 0;
        height = 0;
    }
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};

    HWND handle = WindowManager::Instance().Add(window);
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!(style & WS_CHILD))
        ce::windows::TopLevelCreated();
    if (parentObject && (style & WS_CHILD))
        parentObject->children.push_back(handle);

    CREATESTRUCT create{param,
                        instance,
                        menu,
                        parent,
                        height,
                        width,
                        y,
                        x,
                        static_cast<LONG>(style),
                        window->text.c_str(),
                        window->windowClass->name.c_str(),
                        exStyle};
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        ce::windows::InvalidateTree(handle, true);
        if (!(style & WS_CHILD)) {
            ce::windows::TopLevelShown();
            if (exStyle & WS_EX_NOACTIVATE)
                WindowManager::Instance().NotifyTopLevelChanged();
            else
                SetForegroundWindow(handle);
        }
    }
    return handle;
}

// Works from the outside in: owned windows, hiding, unlinking from the parent, then the tree
// itself. An unknown handle or one already being destroyed fails.
BOOL DestroyWindow(HWND window)
{
    auto object = FindWindowObject(window);
    if (!object || object->destroyed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Windows that this one owns (a dialog's menu bar, say) go first.
    if (!(object->style & WS_CHILD))
        for (const auto& top : WindowManager::Instance().TopLevelWindows())
            if (top->owner == window && !top->destroyed)
                DestroyWindow(top->handle);
    // Hidden while it is still registered and linked to its parent, as ShowWindow works by handle.
    if (object->style & WS_VISIBLE)
        ShowWindow(window, SW_HIDE);
    // Only the root of the tree is unlinked here; the descendants' lists go away with their own
    // parents.
    if (auto parent = FindWindowObject(object->parent); parent && (object->style & WS_CHILD))
        std::erase(parent->children, window);
    DestroyTree(object);
    // The local shared pointer keeps the object readable although its handle has been removed.
    if (!(object->style & WS_CHILD))
        WindowManager::Instance().NotifyTopLevelChanged();
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->IsWindow(window);
    auto object = FindWindowObject(window);
    // False from the moment destruction starts, even while WM_DESTROY is being handled and the
    // lookup still succeeds.
    return object && !object->destroyed;
}
