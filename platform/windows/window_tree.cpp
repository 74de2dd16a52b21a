// The window tree: parents, owners, children and siblings, dialog items by
// id, and FindWindow over the top-level windows.
#include <algorithm>
#include <span>

#include "wctext.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::WindowManager;

// Climbs from the window through its parents for as long as they carry WS_CHILD. A window is not
// its own child, and the climb ends at the first window without that style, so owners don't count.
BOOL IsChild(HWND parent, HWND window)
{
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

// The first child and the owner are read from the window itself. The sibling relations need its
// parent's list, so a window without WS_CHILD gets null for them.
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
    if (!parent || !(object->style & WS_CHILD))
        return nullptr;
    // The list belongs to the parent, which the shared_ptr above keeps alive while it is read.
    const auto& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        // With siblings A, B, C, the next of B is C and the next of C is null; the previous of B
        // is A and the previous of A is null.
        return it + 1 < siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it != siblings.begin() ? *(it - 1) : nullptr;
    }
    return nullptr;
}

namespace {

// A dialog or child not among the thread's recent look-ups; out of line, so
// that the usual call sets up no frame for it.
[[gnu::noinline]] HWND FindDlgItemThroughManager(HWND dialog, int id)
{
    std::shared_ptr<ce::windows::Window> held;
    const std::shared_ptr<ce::windows::Window>* found = ce::windows::LookWindow(dialog, held);
    if (found == nullptr)
        return nullptr;
    // Children among the thread's recent look-ups are read in place: reading
    // them keeps no window and moves no other look-up, so the dialog stays
    // held without a count of its own.
    const ce::windows::Window& object = **found;
    std::size_t read = 0;
    for (HWND child : object.children) {
        const std::shared_ptr<ce::windows::Window>* mine = ce::windows::recent::Find(child);
        if (mine == nullptr)
            break;
        if ((*mine)->id == id)
            return child;
        ++read;
    }
    if (read < object.children.size()) {
        const std::shared_ptr<ce::windows::Window> keep = *found;
        for (HWND child : std::span(keep->children).subspan(read)) {
            bool match = false;
            ce::windows::PeekWindow(child,
                                    [&](const ce::windows::Window& childObject) { match = childObject.id == id; });
            if (match)
                return child;
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

} // namespace

// The usual call, a page finding its list in the dialog again, finds both
// among the thread's recent look-ups and reads them in place.
HWND GetDlgItem(HWND dialog, int id)
{
    if (const std::shared_ptr<ce::windows::Window>* mine = ce::windows::recent::Find(dialog)) {
        for (HWND child : (*mine)->children) {
            const std::shared_ptr<ce::windows::Window>* found = ce::windows::recent::Find(child);
            if (found == nullptr)
                break;
            if ((*found)->id == id)
                return child;
        }
    }
    return FindDlgItemThroughManager(dialog, id);
}

int GetDlgCtrlID(HWND window)
{
    auto object = FindWindowObject(window);
    return object ? object->id : 0;
}

// Goes through the windows topmost first. A null name matches anything, and both comparisons
// ignore case.
HWND FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    // The list holds shared pointers of its own, so a window stays readable here even if it is
    // removed during the search.
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (top->destroyed)
            continue;
        if (className != nullptr && !IS_INTRESOURCE(className) &&
            _wcsicmp(className, top->windowClass->name.c_str()) != 0)
            continue;
        if (windowName != nullptr && _wcsicmp(windowName, top->text.c_str()) != 0)
            continue;
        return top->handle;
    }
    // Other processes' windows are asked only when none of this process's matched.
    auto* foreign = ce::windows::InstalledForeignWindows();
    return foreign ? foreign->FindWindow(className, windowName) : nullptr;
}
