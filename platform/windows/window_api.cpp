/*
 * Implements the window calls of the Windows API on Window objects that the WindowManager finds by
 * handle. Creation registers and links a window before its WM_CREATE and shows it afterwards;
 * destruction hides and unlinks it, then takes down its tree. Changes to size or visibility are
 * passed to the painting code as invalidation. SendMessage runs window procedures that may call
 * back into these functions, so the order of writing state and sending matters throughout. The
 * foreground window is kept in the manager, focus and capture per thread, and several calls are
 * first offered to a foreign owner of the handle.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/text_convert.h"
#include "wctext.h"
#include "windows/message_queue.h"
#include "windows/painting.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::ForeignOwnerOf;
using ce::windows::Window;
using ce::windows::WindowManager;

namespace {

// A small integer id may be passed where text is expected. It counts as no text, since reading it
// as a pointer would fault.
std::u16string_view TextOrEmpty(LPCWSTR text)
{
    return text == nullptr || IS_INTRESOURCE(text) ? std::u16string_view() : std::u16string_view(text);
}

// Origin of a window's client area in screen coordinates.
POINT ClientOrigin(const Window& window)
{
    // Adds up rectangle corner and frame at each level. A child at 5,5 with a frame of 1, in a
    // frameless top-level window at 0,26, has its client origin at 6,32.
    POINT origin{window.rect.left + ce::windows::FrameWidth(window), window.rect.top + ce::windows::FrameWidth(window)};
    if (window.style & WS_CHILD) {
        if (auto parent = FindWindowObject(window.parent)) {
            POINT parentOrigin = ClientOrigin(*parent);
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    return origin;
}

// The slot of the class's extra bytes at a non-negative index, a multiple of four.
LONG_PTR* ExtraSlot(Window& window, int index)
{
    // Index 8 is slot 2; index 6 falls between slots and is refused.
    if (index < 0 || index % 4 != 0 || static_cast<std::size_t>(index / 4) >= window.extra.size())
        return nullptr;
    return &window.extra[static_cast<std::size_t>(index / 4)];
}

void DestroyTree(const std::shared_ptr<Window>& window)
{
    // Set before the message goes out, so a DestroyWindow from inside the WM_DESTROY handler fails
    // instead of starting a second teardown.
    window->destroyed = true;
    // The parent hears of it before its children, while all of their handles can still be looked
    // up.
    SendMessage(window->handle, WM_DESTROY, 0, 0);
    // Walks a copy, because the handlers run below may change the list of children.
    for (HWND child : std::vector<HWND>(window->children))
        if (auto object = FindWindowObject(child))
            DestroyTree(object);
    // Timers go with the window, so that none comes due for a handle that no longer exists. The
    // handle itself is removed last, after the children have finished.
    window->queue->KillTimers(window->handle);
    WindowManager::Instance().Remove(window->handle);
}

} // namespace

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    ATOM atom = windowClass ? WindowManager::Instance().RegisterClass(*windowClass) : 0;
    // The manager reports failure just as zero, so the reason is worked out here: a real name that
    // can already be found means a duplicate, and anything else is a bad parameter.
    if (atom == 0)
        SetLastError(windowClass && windowClass->lpszClassName && !IS_INTRESOURCE(windowClass->lpszClassName) &&
                             WindowManager::Instance().FindClass(windowClass->lpszClassName)
                         ? ERROR_CLASS_ALREADY_EXISTS
                         : ERROR_INVALID_PARAMETER);
    return atom;
}

// Classes are found by name alone; the instance plays no part.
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
    // Hands back the caller's own name pointer in place of the one stored with the class.
    windowClass->lpszClassName = className;
    return TRUE;
}

int GetClassName(HWND window, LPWSTR className, int maxCount)
{
    auto object = FindWindowObject(window);
    if (!object || className == nullptr || maxCount <= 0)
        return 0;
    std::u16string_view name = object->windowClass->name;
    // One place is kept for the terminating zero: "BUTTON" with room for 5 is copied as "BUTT" and
    // returns 4.
    int count = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
    std::copy_n(name.begin(), count, className);
    className[count] = 0;
    return count;
}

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
    // The parent argument has two meanings: for a child it is the parent and must be given, for
    // any other window it is the owner and may be null.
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

    auto window = std::make_shared<Window>();
    window->windowClass = windowClass;
    window->procedure = windowClass->info.lpfnWndProc;
    window->style = style;
    window->exStyle = exStyle;
    window->text = std::u16string(TextOrEmpty(windowName));
    window->instance = instance;
    // Rounds up to whole slots of four bytes: 10 bytes give 3 slots, and zero or a negative size
    // gives none.
    window->extra.assign(static_cast<std::size_t>(std::max(windowClass->info.cbWndExtra, 0) + 3) / 4, 0);
    window->thread = std::this_thread::get_id();
    // The window belongs to the thread that creates it, and its messages go to that thread's
    // queue.
    window->queue = ce::windows::MessageQueue::ForCurrentThread();
    static std::atomic<std::uint64_t> created{0};
    // Numbers start at 1 and rise across all threads. ProgramMainWindow takes the lowest among its
    // candidates.
    window->creation = ++created;
    if (style & WS_CHILD) {
        window->parent = parent;
        // For a child window the menu argument carries the control's id, which GetDlgItem looks
        // for.
        window->id = static_cast<int>(reinterpret_cast<std::intptr_t>(menu));
    } else {
        window->owner = parent;
    }
    // A default x makes y zero as well, whatever was passed, and a default width does the same to
    // the height.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 0;
        height = 0;
    }
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};

    // The handle must exist before WM_CREATE is sent, since the message is addressed to it.
    HWND handle = WindowManager::Instance().Add(window);
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!(style & WS_CHILD))
        ce::windows::TopLevelCreated();
    // Added at the end, so a new child lies below its earlier siblings. It is linked before
    // WM_CREATE, so the handler can already reach it through the parent.
    if (parentObject && (style & WS_CHILD))
        parentObject->children.push_back(handle);

    // Carries the position and size after defaults were replaced. The strings point into the
    // window and its class, so a handler must copy what it wants to keep.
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
    // A handler refuses the window by returning -1. The half-made window then goes the full way of
    // destruction, and the error is set afterwards so that nothing in that teardown replaces it.
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        // Done after WM_CREATE so that children made by the handler are marked for painting too.
        ce::windows::InvalidateTree(handle, true);
        if (!(style & WS_CHILD)) {
            ce::windows::TopLevelShown();
            // A window that takes no activation is announced without coming to the front.
            // SetForegroundWindow makes the announcement itself in the other case.
            if (exStyle & WS_EX_NOACTIVATE)
                WindowManager::Instance().NotifyTopLevelChanged();
            else
                SetForegroundWindow(handle);
        }
    }
    return handle;
}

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
    // Hidden while it is still linked and findable, so that the parent and the siblings it covered
    // are repainted.
    if (object->style & WS_VISIBLE)
        ShowWindow(window, SW_HIDE);
    // Just the root of the tree is unlinked; the lists below it vanish with their own windows.
    // This comes before WM_DESTROY, so the parent no longer counts it as a child by then.
    if (auto parent = FindWindowObject(object->parent); parent && (object->style & WS_CHILD))
        std::erase(parent->children, window);
    DestroyTree(object);
    // The handle is gone by now, but the local hold keeps the object readable.
    if (!(object->style & WS_CHILD))
        WindowManager::Instance().NotifyTopLevelChanged();
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->IsWindow(window);
    auto object = FindWindowObject(window);
    // Turns false as soon as destruction begins, although the object can still be looked up until
    // its teardown ends.
    return object && !object->destroyed;
}

BOOL IsWindowVisible(HWND window)
{
    // Every ancestor up to the top-level window must have the visible bit. Minimising doesn't
    // clear that bit, so a minimised window still counts as visible.
    for (auto object = FindWindowObject(window); object; object = FindWindowObject(object->parent)) {
        if (!(object->style & WS_VISIBLE))
            return FALSE;
        if (!(object->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    auto object = FindWindowObject(window);
    // Reads the window's own bit alone: a control in a disabled dialog still reports itself
    // enabled.
    return object && !(object->style & WS_DISABLED);
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    BOOL wasDisabled = (object->style & WS_DISABLED) != 0;
    if (enable)
        object->style &= ~WS_DISABLED;
    else
        object->style |= WS_DISABLED;
    // Sent on a real change only: enabling a disabled window compares 1 with 0 and sends, enabling
    // an enabled one compares 0 with 0 and doesn't.
    if (wasDisabled != !enable)
        SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsChild(HWND parent, HWND window)
{
    // Matches at any depth. A window isn't its own child, and the climb ends at the top-level
    // window, so owned windows don't count.
    for (auto object = FindWindowObject(window); object && (object->style & WS_CHILD);
         object = FindWindowObject(object->parent)) {
        if (object->parent == parent)
            return TRUE;
    }
    return FALSE;
}

HWND GetParent(HWND window)
{
    auto object = FindWindowObject(window);
    if (!object)
        return nullptr;
    return (object->style & WS_CHILD) ? object->parent : object->owner;
}

HWND GetWindow(HWND window, UINT relation)
{
    auto object = FindWindowObject(window);
    if (!object)
        return nullptr;
    if (relation == GW_CHILD)
        return object->children.empty() ? nullptr : object->children.front();
    if (relation == GW_OWNER)
        return object->owner;
    auto parent = FindWindowObject(object->parent);
    // The sibling relations below are answered for child windows alone; a top-level window gets
    // null.
    if (!parent || !(object->style & WS_CHILD))
        return nullptr;
    const auto& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        // The list runs from the top down, so the next sibling is the one just beneath and the
        // previous one just above.
        return it + 1 < siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it != siblings.begin() ? *(it - 1) : nullptr;
    }
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return nullptr;
    // Searches direct children, not deeper ones. When an id is used twice, the topmost child wins.
    for (HWND child : object->children)
        if (auto childObject = FindWindowObject(child); childObject && childObject->id == id)
            return child;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    auto object = FindWindowObject(window);
    return object ? object->id : 0;
}

BOOL ShowWindow(HWND window, int command)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->ShowWindow(window, command);
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    BOOL wasVisible = (object->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    // Minimising sets a flag and leaves the visible bit alone, so the result still tells the old
    // visibility. Repeating it sends no second WM_SIZE.
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
        if (!object->minimized) {
            object->minimized = true;
            SendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return wasVisible;
    }
    if (object->minimized && (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOW)) {
        // Cleared before the message, so a handler that repaints or asks for focus finds the
        // window restored.
        object->minimized = false;
        RECT client{};
        GetClientRect(window, &client);
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    if (show != static_cast<bool>(wasVisible)) {
        // Goes out before the bit changes, so the handler still sees the old visibility.
        SendMessage(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (show) {
            object->style |= WS_VISIBLE;
            ce::windows::InvalidateTree(window, true);
        } else {
            // The bit must be cleared first: ExposeParentArea skips hidden windows, and would
            // otherwise mark this one for painting as well.
            object->style &= ~WS_VISIBLE;
            if (object->style & WS_CHILD)
                ce::windows::ExposeParentArea(object->parent, object->rect);
        }
        if (!(object->style & WS_CHILD))
            WindowManager::Instance().NotifyTopLevelChanged();
    }
    // Runs even if the window was visible already, so showing it again brings it to the front
    // unless the command asks for no activation.
    if (show && !(object->style & WS_CHILD)) {
        ce::windows::TopLevelShown(); // the first window shown brings the display up
        if (command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
            SetForegroundWindow(window);
    }
    return wasVisible;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    RECT old = object->rect;
    // The new place is stored before anything is exposed, so overlaps are judged by where the
    // window is now and the old rectangle serves just as the area left behind.
    object->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (object->style & WS_VISIBLE) {
        if (object->style & WS_CHILD)
            ce::windows::ExposeParentArea(object->parent, old);
        ce::windows::InvalidateTree(window, true);
    }
    if (old.left != x || old.top != y)
        SendMessage(window, WM_MOVE, 0, MAKELPARAM(x, y));
    // The message carries the client size, not the outer one: 100 wide with a frame of 1 reports
    // 98.
    if (old.right - old.left != width || old.bottom - old.top != height) {
        RECT client{};
        GetClientRect(window, &client);
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    auto object = FindWindowObject(window);
    if (!object || rect == nullptr)
        return FALSE;
    // The origin is 0,0, so right and bottom are also the width and height. A window thinner than
    // its two frames gives 0, not a negative size.
    int frame = ce::windows::FrameWidth(*object);
    *rect = RECT{0, 0, std::max<LONG>(object->rect.right - object->rect.left - 2 * frame, 0),
                 std::max<LONG>(object->rect.bottom - object->rect.top - 2 * frame, 0)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    auto object = FindWindowObject(window);
    if (!object || rect == nullptr)
        return FALSE;
    *rect = object->rect;
    if (object->style & WS_CHILD) {
        if (auto parent = FindWindowObject(object->parent)) {
            // A child's rectangle is stored relative to its parent's client area and is moved to
            // screen coordinates here.
            POINT origin = ClientOrigin(*parent);
            rect->left += origin.x;
            rect->right += origin.x;
            rect->top += origin.y;
            rect->bottom += origin.y;
        }
    }
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    // A null window stands for the screen, whose origin is 0,0. An unknown handle returns 0 before
    // any point is changed.
    POINT fromOrigin{0, 0};
    POINT toOrigin{0, 0};
    if (from != nullptr) {
        auto object = FindWindowObject(from);
        if (!object)
            return 0;
        fromOrigin = ClientOrigin(*object);
    }
    if (to != nullptr) {
        auto object = FindWindowObject(to);
        if (!object)
            return 0;
        toOrigin = ClientOrigin(*object);
    }
    // From origin 6,32 to origin 0,26 each point moves by 6,6. The same shift is returned in two
    // 16-bit halves, so 0 can also mean that the two origins coincide.
    LONG dx = fromOrigin.x - toOrigin.x;
    LONG dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    auto object = FindWindowObject(window);
    if (!object || point == nullptr)
        return FALSE;
    POINT origin = ClientOrigin(*object);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    auto object = FindWindowObject(window);
    if (!object || point == nullptr)
        return FALSE;
    POINT origin = ClientOrigin(*object);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    auto object = FindWindowObject(parent);
    if (!object)
        return nullptr;
    RECT client{};
    GetClientRect(parent, &client);
    if (point.x < client.left || point.y < client.top || point.x >= client.right || point.y >= client.bottom)
        return nullptr;
    // Earlier children lie above later ones.
    for (HWND handle : object->children) {
        auto child = FindWindowObject(handle);
        // The child's outer rectangle is tested, so its frame counts as part of it. Disabled
        // children are found like others.
        if (child && (child->style & WS_VISIBLE) && point.x >= child->rect.left && point.x < child->rect.right &&
            point.y >= child->rect.top && point.y < child->rect.bottom)
            return handle;
    }
    // Getting the parent itself back means that the point is inside but on no child; a null result
    // means that it is outside.
    return parent;
}

HWND WindowFromPoint(POINT point)
{
    // The first match wins, so this relies on the list running from the front window to the back.
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (!(top->style & WS_VISIBLE) || top->minimized)
            continue;
        const RECT& r = top->rect;
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        HWND found = top->handle;
        // Goes one level deeper each round, converting the screen point anew. It stops when no
        // child is hit, or when the point lies on the window's frame, outside its client area.
        for (;;) {
            POINT local = point;
            ScreenToClient(found, &local);
            HWND child = ChildWindowFromPoint(found, local);
            if (child == nullptr || child == found)
                return found;
            found = child;
        }
    }
    return nullptr;
}

LONG_PTR GetWindowLongPtr(HWND window, int index)
{
    // The class's extra bytes are read through the manager without fetching the window object.
    // Each outcome returns, so the code below serves negative indexes.
    if (index >= 0) {
        LONG_PTR value = 0;
        switch (WindowManager::Instance().ReadExtra(window, index, value)) {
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
        return reinterpret_cast<LONG_PTR>(GetParent(window));
    case GWL_ID:
        return object->id;
    case GWL_STYLE:
        // Passes through a signed type, so a style with the top bit set, such as WS_POPUP, comes
        // out negative.
        return static_cast<LONG>(object->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(object->exStyle);
    case GWL_USERDATA:
        return object->userData;
    }
    if (LONG_PTR* slot = ExtraSlot(*object, index))
        return *slot;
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
    // Read before the write, as the caller gets the old value back; someone replacing the window
    // procedure needs it to pass messages on.
    LONG_PTR previous = GetWindowLongPtr(window, index);
    switch (index) {
    case GWL_WNDPROC:
        object->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_ID:
        object->id = static_cast<int>(value);
        break;
    case GWL_STYLE:
        // Stores the bits and does nothing more: no message is sent and nothing is invalidated, so
        // a caller that changes the look must ask for a repaint.
        object->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        object->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_USERDATA:
        object->userData = value;
        break;
    default: {
        // Negative indexes without a case above, such as GWL_HINSTANCE, end here too. They have no
        // slot, which makes them readable but not writable.
        LONG_PTR* slot = ExtraSlot(*object, index);
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        *slot = value;
    }
    }
    return previous;
}

LONG GetWindowLong(HWND window, int index)
{
    // Narrowed to LONG, so pointers should go through the Ptr form.
    return static_cast<LONG>(GetWindowLongPtr(window, index));
}

LONG SetWindowLong(HWND window, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(window, index, value));
}

BOOL SetWindowText(HWND window, LPCWSTR text)
{
    if (!IsWindow(window))
        return FALSE;
    // The text goes by message, so a window procedure may keep or show it in its own way.
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowText(HWND window, LPWSTR buffer, int maxCount)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->GetWindowText(window, buffer, maxCount);
    if (buffer == nullptr || maxCount <= 0 || !IsWindow(window))
        return 0;
    // Emptied first, so a handler that writes nothing leaves a valid empty string.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window)
{
    if (!IsWindow(window))
        return 0;
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (top->destroyed)
            continue;
        // Null, or an integer id in place of a class name, matches any class. Names and titles are
        // compared without regard to case, and foreign windows are asked once none here fits.
        if (className != nullptr && !IS_INTRESOURCE(className) &&
            _wcsicmp(className, top->windowClass->name.c_str()) != 0)
            continue;
        if (windowName != nullptr && _wcsicmp(windowName, top->text.c_str()) != 0)
            continue;
        return top->handle;
    }
    auto* foreign = ce::windows::InstalledForeignWindows();
    return foreign ? foreign->FindWindow(className, windowName) : nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->SetForegroundWindow(window);
    auto found = FindWindowObject(window);
    // A child stands for its top-level window, which is what comes to the front.
    auto object = found ? ce::windows::TopLevelOf(*found) : nullptr;
    if (!object)
        return FALSE;
    auto& manager = WindowManager::Instance();
    HWND previous = manager.foreground;
    manager.foregroundRequests.fetch_add(1, std::memory_order_relaxed);
    manager.BringToTop(object->handle);
    // Recorded before the activation messages, so a handler asking for the foreground window gets
    // the new one. Raising and announcing happen even if it was in front already; the messages
    // need a change.
    manager.foreground = object->handle;
    manager.NotifyTopLevelChanged();
    if (previous != object->handle) {
        if (IsWindow(previous))
            SendMessage(previous, WM_ACTIVATE, 0 /* WA_INACTIVE */, reinterpret_cast<LPARAM>(object->handle));
        SendMessage(object->handle, WM_ACTIVATE, 1 /* WA_ACTIVE */, reinterpret_cast<LPARAM>(previous));
        // Keys follow the front window: unless its activation put the focus
        // inside it, the window itself takes it.
        HWND focus = GetFocus();
        // Checked again because the handlers may have destroyed or minimised the window.
        if (IsWindow(object->handle) && !object->minimized &&
            (focus == nullptr || (focus != object->handle && !IsChild(object->handle, focus))))
            SetFocus(object->handle);
    }
    return TRUE;
}

HWND GetForegroundWindow()
{
    return WindowManager::Instance().foreground;
}

HWND GetActiveWindow()
{
    return GetForegroundWindow();
}

HWND SetActiveWindow(HWND window)
{
    // Returned whether or not the switch succeeds.
    HWND previous = GetForegroundWindow();
    SetForegroundWindow(window);
    return previous;
}

namespace {
// Focus and capture belong to each thread. Destroying a window doesn't clear them here; whoever
// reads them checks that the handle still names a window.
thread_local HWND focusWindow = nullptr;
thread_local HWND captureWindow = nullptr;
} // namespace

HWND SetFocus(HWND window)
{
    HWND previous = focusWindow;
    if (window != nullptr && !IsWindow(window))
        return nullptr;
    if (window == previous)
        return previous;
    // Changed before the old window is told, so its handler already finds the new focus.
    focusWindow = window;
    if (IsWindow(previous))
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The handler above may have moved the focus elsewhere. This window is told only if it still
    // has it, which avoids a WM_SETFOCUS for a focus already lost.
    if (window != nullptr && focusWindow == window)
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return IsWindow(previous) ? previous : nullptr;
}

HWND GetFocus()
{
    return IsWindow(focusWindow) ? focusWindow : nullptr;
}

HWND SetCapture(HWND window)
{
    HWND previous = captureWindow;
    // An invalid handle releases the capture. The window that loses it gets no message from here.
    captureWindow = IsWindow(window) ? window : nullptr;
    return IsWindow(previous) ? previous : nullptr;
}

BOOL ReleaseCapture()
{
    captureWindow = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    return IsWindow(captureWindow) ? captureWindow : nullptr;
}
