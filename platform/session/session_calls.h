#pragma once

#include <optional>

#include "windef.h"

// The window functions' way into the desktop session: each answers for
// another process's window (or for the other processes) and gives nothing
// back for a window of this process, which the caller handles as before.
namespace ce::session {

// Looks through every live peer's published window listing in turn, asking
// a peer itself only when it has no whole listing; the first match comes
// back as a foreign handle. While this process starts, a copy of its program
// that began before it is waited for (program_start.h).
HWND FindWindowInPeers(LPCWSTR className, LPCWSTR windowName);

std::optional<BOOL> ForwardShowWindow(HWND window, int command);
std::optional<BOOL> ForwardSetForegroundWindow(HWND window);
std::optional<BOOL> ForwardIsWindow(HWND window);
std::optional<int> ForwardGetWindowText(HWND window, LPWSTR buffer, int maxCount);

// Sends the message to every top-level window of every other process and
// returns when all have handled it, or their owners have had their time. A
// message that carries a pointer stays in this process.
void BroadcastToPeers(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ce::session
