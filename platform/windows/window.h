#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drawing/region.h"
#include "drawing/surface.h"
#include "style/metrics.h"
#include "winuser.h"

namespace ce::windows {

class MessageQueue;
struct DialogState;

struct WindowClass {
    std::u16string name;
    WNDCLASS info{};
    ATOM atom = 0;
};

// What a window is from its creation on.
struct WindowIdentity {
    std::shared_ptr<const WindowClass> windowClass;
    HINSTANCE instance = nullptr;
    std::thread::id thread;
    std::shared_ptr<MessageQueue> queue;
    std::uint64_t creation = 0; // the process's windows count up as they are made
};

// One window, a record of the window manager's: the floors above ask for it
// by handle (window_queries.h). Who may touch what, in the types:
// - its identity is const, so any thread may read it and none can change it;
// - `destroyed` is atomic: its own thread sets it, any thread may ask;
// - `handle` is set by the manager under its lock before the window is
//   found by anyone, and never again;
// - the extra bytes are stored and loaded through std::atomic_ref, so a
//   control's object is found from any thread;
// - the rest is its own thread's; other threads reach it through its
//   message queue.
struct Window {
    explicit Window(WindowIdentity identity)
        : windowClass(std::move(identity.windowClass)), instance(identity.instance), thread(identity.thread),
          queue(std::move(identity.queue)), creation(identity.creation)
    {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::shared_ptr<const WindowClass> windowClass;
    const HINSTANCE instance;
    const std::thread::id thread;
    const std::shared_ptr<MessageQueue> queue;
    const std::uint64_t creation;

    HWND handle = nullptr;
    std::atomic<bool> destroyed{false};

    WNDPROC procedure = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children; // in creation order, which is also z-order from the top down
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::u16string text;
    RECT rect{}; // in the parent's client coordinates, or the screen's for a top-level window
    LONG_PTR userData = 0;
    std::vector<std::pair<const void*, LONG_PTR>> properties; // see window_properties.h
    // The class's extra bytes, one pointer-wide slot for every four bytes, so
    // that DWL_MSGRESULT, DWL_DLGPROC and DWL_USER (0, 4, 8) and pointers
    // stored by index never overlap.
    std::vector<LONG_PTR> extra;
    bool minimized = false;
    // The shell sized the window to the whole application area: its edges
    // are the screen's, and it draws no frame.
    bool frameless = false;

    // Painting: a top-level window owns the pixels of itself and its children.
    std::shared_ptr<gdi::Surface> surface;
    gdi::Region update; // in client coordinates
    bool eraseNeeded = false;
    unsigned paintCount = 0; // BeginPaint calls so far

    std::shared_ptr<DialogState> dialog; // for a window made from a dialog template
};

// The slot of the class's extra bytes at a non-negative index, a multiple of
// four; null outside the room the class asked for.
inline LONG_PTR* ExtraSlot(Window& window, int index)
{
    if (index < 0 || index % 4 != 0 || static_cast<std::size_t>(index / 4) >= window.extra.size())
        return nullptr;
    return &window.extra[static_cast<std::size_t>(index / 4)];
}

// Width of the frame drawn outside the client area for these styles: a
// client edge; a dialog frame (WS_DLGFRAME, which a caption includes: the
// caption itself shows in the navigation bar); a plain border.
inline int FrameWidthFor(DWORD style, DWORD exStyle)
{
    if (exStyle & WS_EX_CLIENTEDGE)
        return style::kClientEdgeFrame;
    if (style & WS_DLGFRAME)
        return style::kDialogFrame;
    if (style & WS_BORDER)
        return style::kBorderFrame;
    return 0;
}

inline int FrameWidth(const Window& window)
{
    return window.frameless ? 0 : FrameWidthFor(window.style, window.exStyle);
}

} // namespace ce::windows
