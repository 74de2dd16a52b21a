// The desktop's wheels as the handheld's: SDL's events, made here, become
// WM_MOUSEWHEEL or WM_MOUSEHWHEEL at the device pixel under the pointer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "display/sdl_input.h"
#include "support/filled_window.h"
#include "windows/key_state.h"

namespace {

// Each wheel event is translated for one native window, and the messages it leaves in the thread's
// queue are taken out and compared. The table gives the turn and the message and delta it must
// become; a Shift turn is wrapped in a press and release of the key. Nothing is dispatched:
// PeekMessage reads the queue directly, so it must be empty of the window's own messages before
// the events go in.
constexpr Uint32 kNative = 7; // the native window's id the events name

struct WheelEvent {
    const char* name;
    bool shift;
    int x, y; // SDL's turns: x to the right, y away from the user
    bool flipped;
    UINT message;
    // Signed, in multiples of WHEEL_DELTA: two steps to the left arrive as one message with -2 *
    // WHEEL_DELTA.
    int delta;
};

SDL_Event Key(bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.windowID = kNative;
    event.key.keysym.sym = SDLK_LSHIFT;
    event.key.keysym.mod = down ? KMOD_LSHIFT : KMOD_NONE;
    return event;
}

TEST(SdlInput, WheelsTurnDownUpAndSidewaysAtTheDevicePixelUnderThePointer)
{
    // With Shift a vertical turn changes sign as it becomes horizontal: y of -1 gives
    // +WHEEL_DELTA, to the right. A turn that is sideways already keeps its sign.
    const WheelEvent events[] = {
        {"away", false, 0, 1, false, WM_MOUSEWHEEL, WHEEL_DELTA},
        {"towards", false, 0, -1, false, WM_MOUSEWHEEL, -WHEEL_DELTA},
        {"flipped", false, 0, 1, true, WM_MOUSEWHEEL, -WHEEL_DELTA},
        {"sideways right", false, 1, 0, false, WM_MOUSEHWHEEL, WHEEL_DELTA},
        {"sideways left", false, -2, 0, false, WM_MOUSEHWHEEL, -2 * WHEEL_DELTA},
        {"Shift, towards: right", true, 0, -1, false, WM_MOUSEHWHEEL, WHEEL_DELTA},
        {"Shift, away: left", true, 0, 1, false, WM_MOUSEHWHEEL, -WHEEL_DELTA},
        {"Shift, sideways stays sideways", true, 1, 0, false, WM_MOUSEHWHEEL, WHEEL_DELTA},
    };
    HWND window = MakeFilledWindow({0, 0, 240, 320}, RGB(0, 0, 255));
    PumpUntilIdle();
    // The screen at scale 2, 100 pixels in and 50 down.
    const ce::display::ScreenPlacement placement{2, 100, 50};
    for (const WheelEvent& turn : events) {
        SCOPED_TRACE(turn.name);
        ce::windows::ResetKeyState();
        ce::display::SdlInput input;
        if (turn.shift)
            input.Translate(Key(true), kNative, placement);
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = kNative;
        event.wheel.x = turn.x;
        event.wheel.y = turn.y;
        event.wheel.direction = turn.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        // Pointer (161, 190) less the offset (100, 50) is (61, 140); halved and rounded down, that
        // is device pixel (30, 70). The extra 1 checks that the second native pixel of a block
        // still lands on the same device pixel.
        event.wheel.mouseX = 100 + 2 * 30 + 1;
        event.wheel.mouseY = 50 + 2 * 70;
        input.Translate(event, kNative, placement);
        if (turn.shift)
            input.Translate(Key(false), kNative, placement);

        std::vector<MSG> wheels;
        MSG message;
        // Drains the whole queue, so Shift's key messages are dropped and nothing is left for the
        // next turn.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message == WM_MOUSEWHEEL || message.message == WM_MOUSEHWHEEL)
                wheels.push_back(message);
        // Fatal, because the lines below index the first element.
        ASSERT_EQ(wheels.size(), 1u);
        EXPECT_EQ(wheels[0].hwnd, window);
        EXPECT_EQ(wheels[0].message, turn.message);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), turn.delta);
        EXPECT_EQ(wheels[0].lParam, MAKELPARAM(30, 70)) << "the device pixel under the pointer";
    }
    DestroyWindow(window);
}

TEST(SdlInput, AnotherWindowsWheelIsLeftAlone)
{
    HWND window = MakeFilledWindow({0, 0, 240, 320}, RGB(0, 0, 255));
    PumpUntilIdle();
    ce::display::SdlInput input;
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = kNative + 1;
    // Both directions turn, so a wheel message of either kind would show the event was taken.
    event.wheel.x = 1;
    event.wheel.y = 1;
    input.Translate(event, kNative, ce::display::ScreenPlacement{});
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, nullptr, WM_MOUSEWHEEL, WM_MOUSEHWHEEL, PM_REMOVE));
    DestroyWindow(window);
}

} // namespace
