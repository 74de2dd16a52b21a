/*
 * Makes plain coloured pop-up windows for tests and empties the message queue so that they get
 * painted. The colour travels in the window's user data, from creation to the paint handler.
 */
#pragma once

#include <cstdint>

#include <windows.h>

// A window that paints itself in one colour (a COLORREF in its
// user data).
inline LRESULT CALLBACK FilledProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(window, GWL_USERDATA)));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

inline HWND MakeFilledWindow(RECT place, COLORREF color)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = FilledProc;
    wc.lpszClassName = u"FilledTop";
    // The result is not checked: a second window finds the class already registered and uses it.
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, u"FilledTop", u"Filled", WS_POPUP, place.left, place.top, place.right - place.left,
                                 place.bottom - place.top, nullptr, nullptr, nullptr, nullptr);
    // Stored before the window is shown, so that its first paint already finds the colour.
    SetWindowLongPtr(window, GWL_USERDATA, static_cast<LONG_PTR>(color));
    ShowWindow(window, SW_SHOW);
    return window;
}

inline void PumpUntilIdle()
{
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
}
