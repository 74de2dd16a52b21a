// A plain top-level window that hosts controls under test: it records the
// WM_COMMAND notifications it gets and lets a test answer WM_CTLCOLOR*.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "controls/system_classes.h"
#include "drawing/color.h"
#include "drawing/png_io.h"
#include "windows.h"
#include "windows/painting.h"

namespace controls_test {

// One WM_COMMAND as the host got it: the control's id, the notification code and the sending
// window. The defaulted comparison lets a test compare whole vectors, order included.
struct Command {
    WORD id;
    WORD code;
    HWND source;
    friend bool operator==(const Command&, const Command&) = default;
};

// One instance is shared by every source file that includes this header, so its content would
// carry over between tests if SetUp and TearDown did not clear it.
inline std::vector<Command> commands;
// When set, answers every WM_CTLCOLOR* the host gets; nothing means the
// default answer.
inline std::function<std::optional<LRESULT>(UINT, HDC, HWND)> colorAnswer;

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recording does not consume the message; it still reaches DefWindowProc below.
    if (message == WM_COMMAND)
        commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    // The WM_CTLCOLOR messages have consecutive numbers, so a range check covers them all. The
    // test for an empty function comes first because calling one would throw.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && colorAnswer)
        if (auto answer = colorAnswer(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return *answer;
    return DefWindowProc(window, message, wParam, lParam);
}

constexpr ce::gdi::Pixel kWhite = 0xFFFFFF;
constexpr ce::gdi::Pixel kBlack = 0x000000;

// Gives each test a fresh host window and takes it down afterwards, together with the controls
// created in it. The pixel helpers read the host's surface as last painted, so a test calls Pump
// between changing a control and looking at it.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = u"ControlsTestHost";
        RegisterClass(&wc); // an earlier test may have registered it
        host = CreateWindowEx(0, u"ControlsTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr,
                              GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(host, nullptr);
        Pump();
        // Cleared after the pump, so that nothing recorded while the host was set up counts for
        // the test.
        commands.clear();
    }

    void TearDown() override
    {
        // CONTROLS_PNG=<folder> keeps each test's last picture, to look at.
        if (const char* folder = std::getenv("CONTROLS_PNG")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
            // Parameterized tests have slashes in their names, which a path would take for
            // folders: Buttons/TapsByKind becomes Buttons_TapsByKind.
            std::replace(name.begin(), name.end(), '/', '_');
            ce::gdi::WritePng(*ce::windows::SurfaceOf(host), std::filesystem::path(folder) / name);
        }
        DestroyWindow(host);
        Pump();
        colorAnswer = nullptr;
        commands.clear();
    }

    // Takes the place as edges and passes on a size: {10, 10, 110, 26} makes a control of 100 by
    // 16 px. For a child window the menu argument carries the id. A failed creation is reported
    // but does not stop the test, and null is returned.
    HWND Control(LPCWSTR className, LPCWSTR text, DWORD style, RECT place, int id = 100)
    {
        HWND control =
            CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, host,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandle(nullptr), nullptr);
        EXPECT_NE(control, nullptr);
        return control;
    }

    // Dispatches everything waiting, paints included.
    static void Pump()
    {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
    }

    // Both points are client coordinates of the control. The messages go straight to its
    // procedure, past the queue and any search for the window under the pen.
    static void Tap(HWND control, POINT down, POINT up)
    {
        SendMessage(control, WM_LBUTTONDOWN, 1, MAKELPARAM(down.x, down.y));
        SendMessage(control, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    }

    // Host client coordinates; the host has no frame, so they are surface pixels.
    ce::gdi::Pixel At(int x, int y) const { return ce::windows::SurfaceOf(host)->At(x, y); }

    // Right and bottom are exclusive, as in a RECT passed to the drawing functions.
    int Count(RECT area, const std::function<bool(ce::gdi::Pixel)>& match) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += match(At(x, y)) ? 1 : 0;
        return count;
    }

    // The smallest rectangle around the pixels that match; empty when none.
    RECT Bounds(RECT area, ce::gdi::Pixel pixel) const
    {
        return Bounds(area, [pixel](ce::gdi::Pixel p) { return p == pixel; });
    }

    // Anything not pure white is ink, so the grey edges of smoothed text count too.
    RECT InkBounds(RECT area) const
    {
        return Bounds(area, [](ce::gdi::Pixel p) { return p != kWhite; });
    }

    RECT Bounds(RECT area, const std::function<bool(ce::gdi::Pixel)>& match) const
    {
        // Starts inside out, so the first match sets all four edges: a lone pixel at (5, 7) gives
        // {5, 7, 6, 8}. With no match left stays at or beyond right, which the return turns into
        // an empty rectangle.
        RECT found{area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (match(At(x, y))) {
                    found.left = std::min<LONG>(found.left, x);
                    found.top = std::min<LONG>(found.top, y);
                    found.right = std::max<LONG>(found.right, x + 1);
                    found.bottom = std::max<LONG>(found.bottom, y + 1);
                }
        return found.left < found.right ? found : RECT{};
    }

    HWND host = nullptr;
};

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace controls_test
