#pragma once

#include <string>
#include <vector>

#include <windows.h>

// A window class whose procedure records each message it gets.
struct Recorded {
    HWND window;
    UINT message;
    WPARAM wParam;
};

inline std::vector<Recorded> recorded;

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    recorded.push_back({window, message, wParam});
    return DefWindowProc(window, message, wParam, lParam);
}

inline void RegisterRecorder()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"Recorder";
    RegisterClass(&wc); // already registered by an earlier test is fine
}

inline std::vector<UINT> MessagesFor(HWND window)
{
    std::vector<UINT> messages;
    for (const Recorded& r : recorded)
        if (r.window == window)
            messages.push_back(r.message);
    return messages;
}
