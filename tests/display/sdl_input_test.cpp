// SDL's events as the handheld's input, without a desktop: what comes as no
// key message (the focus moving, another button, a key with no name) still
// keeps Alt from opening the menu, on any of SDL's video drivers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/sdl_input.h"
#include "support/filled_window.h"
#include "windows/key_state.h"

namespace {

// Hand-made SDL events go through an SdlInput, and the test counts how many requests for the menu
// come out at the focused window. Small builders make the events, and each EventsCase pairs a
// sequence with the count it must give. The window procedure and the test share that count as a
// global, so it is zeroed before the events go in and read only after the queue has been pumped.
constexpr Uint32 kNative = 7; // the native window's id, as SDL would give it

int menusOpened = 0;

// The low four bits of a system command's wParam belong to the system, so they are masked off
// before comparing. Returning 0 ends the request here, counted but not passed to FilledProc.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        ++menusOpened;
        return 0;
    }
    return FilledProc(window, message, wParam, lParam);
}

SDL_Event Key(Uint32 type, SDL_Keycode key, Uint16 modifiers, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.windowID = kNative;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event AltDown(Uint8 repeat = 0)
{
    return Key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT, repeat);
}

// The modifiers are those left after the release, so Alt is no longer among them.
SDL_Event AltUp()
{
    return Key(SDL_KEYUP, SDLK_LALT, KMOD_NONE);
}

SDL_Event Window(Uint8 what, Uint32 window = kNative)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = what;
    return event;
}

SDL_Event Button(Uint8 button)
{
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = kNative;
    event.button.button = button;
    event.button.x = 100;
    event.button.y = 100;
    return event;
}

struct EventsCase {
    // Ends up in the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<SDL_Event> events;
    int menus;
};

class SdlEvents : public ::testing::TestWithParam<EventsCase> {};

TEST_P(SdlEvents, OpenTheMenuOnlyForAKeyAlone)
{
    setenv("CE_DISPLAY", "headless", 1);
    ce::display::Shutdown();
    ce::windows::ResetKeyState();
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"MenuCounting";
    RegisterClass(&wc);
    HWND window =
        CreateWindowEx(0, u"MenuCounting", u"", WS_POPUP, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    // Zeroed after the window is shown and focused, so only the case's own events count.
    menusOpened = 0;
    // A new translator for each case, so no half-finished Alt press carries over.
    ce::display::SdlInput input;
    for (const SDL_Event& event : GetParam().events)
        input.Translate(event, kNative, ce::display::ScreenPlacement{});
    PumpUntilIdle();
    EXPECT_EQ(menusOpened, GetParam().menus);
    DestroyWindow(window);
}

// Repeats of a held Alt still count as Alt alone, giving 1. A focus loss for window 9 gives 1 too,
// because the events are translated for window 7; the same loss on window 7 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Display, SdlEvents,
    ::testing::Values(
        EventsCase{"AltAlone", {AltDown(), AltUp()}, 1},
        EventsCase{"AltHeldLong", {AltDown(), AltDown(1), AltDown(1), AltUp()}, 1},
        EventsCase{"TheFocusLostBetween", {AltDown(), Window(SDL_WINDOWEVENT_FOCUS_LOST), AltUp()}, 0},
        EventsCase{"TheFocusGainedBetween", {AltDown(), Window(SDL_WINDOWEVENT_FOCUS_GAINED), AltUp()}, 0},
        EventsCase{"AnotherWindowsFocusLost", {AltDown(), Window(SDL_WINDOWEVENT_FOCUS_LOST, 9), AltUp()}, 1},
        EventsCase{"TheLeftButton", {AltDown(), Button(SDL_BUTTON_LEFT), AltUp()}, 0},
        EventsCase{"TheRightButton", {AltDown(), Button(SDL_BUTTON_RIGHT), AltUp()}, 0},
        EventsCase{"AKeyWithNoName",
                   {AltDown(), Key(SDL_KEYDOWN, SDLK_F13, KMOD_LALT), Key(SDL_KEYUP, SDLK_F13, KMOD_LALT), AltUp()},
                   0},
        EventsCase{"F10Alone", {Key(SDL_KEYDOWN, SDLK_F10, 0), Key(SDL_KEYUP, SDLK_F10, 0)}, 1},
        EventsCase{"ShiftF10ShiftLetGoFirst",
                   {Key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), Key(SDL_KEYDOWN, SDLK_F10, KMOD_LSHIFT),
                    Key(SDL_KEYUP, SDLK_LSHIFT, 0), Key(SDL_KEYUP, SDLK_F10, 0)},
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
