/*
 * Adapts the session's forwarding calls to the interface through which the window manager reaches
 * other processes' windows, turning a forward that brings no value back into FALSE or 0.
 */
#include "session/foreign_windows.h"

#include <unistd.h>

#include "session/foreign_handle.h"
#include "session/session_calls.h"

namespace ce::session {

namespace {

// Each call is one request to the window's owner, or to every peer;
// FindWindow reads the peers' published listings instead.
class SessionWindows final : public windows::ForeignWindows {
public:
    // Decided from the handle's bits, without asking a peer: 0x500000012 holds pid 5 and local
    // handle 0x12, so it is foreign in process 7 but not in process 5 itself.
    bool Owns(HWND window) const override { return DecodeForeignHandle(window, ::getpid()).has_value(); }

    BOOL IsWindow(HWND window) override { return ForwardIsWindow(window).value_or(FALSE); }
    BOOL ShowWindow(HWND window, int command) override { return ForwardShowWindow(window, command).value_or(FALSE); }
    BOOL SetForegroundWindow(HWND window) override { return ForwardSetForegroundWindow(window).value_or(FALSE); }
    int GetWindowText(HWND window, LPWSTR buffer, int maxCount) override
    {
        return ForwardGetWindowText(window, buffer, maxCount).value_or(0);
    }
    HWND FindWindow(LPCWSTR className, LPCWSTR windowName) override { return FindWindowInPeers(className, windowName); }
    void Broadcast(UINT message, WPARAM wParam, LPARAM lParam) override { BroadcastToPeers(message, wParam, lParam); }
};

} // namespace

std::unique_ptr<windows::ForeignWindows> MakeForeignWindows()
{
    return std::make_unique<SessionWindows>();
}

} // namespace ce::session
