#include "windows/window_queries.h"

#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::windows {

namespace {

// What read(const Window&) answers, or fallback when there is no window.
template <typename T, typename Read>
T Ask(HWND handle, T fallback, Read&& read)
{
    T answer = std::move(fallback);
    PeekWindow(handle, [&](const Window& window) { answer = read(window); });
    return answer;
}

} // namespace

std::vector<HWND> TopLevelWindowHandles()
{
    return WindowManager::Instance().TopLevelHandles();
}

bool IsDestroyed(HWND window)
{
    return Ask(window, true, [](const Window& w) { return w.destroyed.load(); });
}

DWORD Style(HWND window)
{
    return Ask(window, DWORD{0}, [](const Window& w) { return w.style; });
}

DWORD ExStyle(HWND window)
{
    return Ask(window, DWORD{0}, [](const Window& w) { return w.exStyle; });
}

std::u16string ClassName(HWND window)
{
    return Ask(window, std::u16string(), [](const Window& w) { return w.windowClass->name; });
}

HWND Owner(HWND window)
{
    return Ask(window, HWND{nullptr}, [](const Window& w) { return w.owner; });
}

bool IsMinimized(HWND window)
{
    return Ask(window, false, [](const Window& w) { return w.minimized; });
}

std::u16string StoredText(HWND window)
{
    return Ask(window, std::u16string(), [](const Window& w) { return w.text; });
}

std::vector<HWND> Children(HWND window)
{
    return Ask(window, std::vector<HWND>(), [](const Window& w) { return w.children; });
}

std::shared_ptr<MessageQueue> QueueOf(HWND window)
{
    return Ask(window, std::shared_ptr<MessageQueue>(),
               [](const Window& w) { return w.destroyed ? nullptr : w.queue; });
}

void SetFrameless(HWND window)
{
    if (auto object = FindWindowObject(window))
        object->frameless = true;
}

POINT ClientOriginInSurface(HWND window)
{
    auto object = FindWindowObject(window);
    return object ? ClientOriginInSurface(*object) : POINT{};
}

} // namespace ce::windows
