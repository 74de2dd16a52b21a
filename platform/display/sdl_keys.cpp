/*
 * Turns SDL keycodes into virtual keys, by offset where both sides number their keys in a run and
 * by a table search for the others. The remaining functions sort keys by whether they type text
 * and whether they change the scale; nothing here keeps state.
 */
#include "display/sdl_keys.h"

#include <array>
#include <utility>

namespace ce::display {

namespace {

// Several SDL keys may share a virtual key, as the left and right Shift do, but an SDL key stands
// here once: the search stops at its first match.
constexpr std::array<std::pair<SDL_Keycode, UINT>, 24> kNamedKeys{{
    {SDLK_RETURN, VK_RETURN},  {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},    {SDLK_TAB, VK_TAB},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_DELETE, VK_DELETE},   {SDLK_INSERT, VK_INSERT},    {SDLK_LEFT, VK_LEFT},
    {SDLK_RIGHT, VK_RIGHT},    {SDLK_UP, VK_UP},           {SDLK_DOWN, VK_DOWN},        {SDLK_HOME, VK_HOME},
    {SDLK_END, VK_END},        {SDLK_PAGEUP, VK_PRIOR},    {SDLK_PAGEDOWN, VK_NEXT},    {SDLK_SPACE, VK_SPACE},
    {SDLK_LSHIFT, VK_SHIFT},   {SDLK_RSHIFT, VK_SHIFT},    {SDLK_LCTRL, VK_CONTROL},    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},      {SDLK_RALT, VK_MENU},       {SDLK_APPLICATION, VK_APPS}, {SDLK_MENU, VK_APPS},
}};

} // namespace

UINT VirtualKeyOf(SDL_Keycode key)
{
    // SDL's letters are lower-case ASCII, virtual keys upper-case: SDLK_c is two past SDLK_a and
    // gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    // SDL's codes run on without a gap only up to F12, so this offset can't be stretched to F13.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    for (auto [sdl, virtualKey] : kNamedKeys)
        if (sdl == key)
            return virtualKey;
    return 0;
}

bool TypesText(SDL_Keycode key)
{
    return (key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE;
}

int ScaleStepOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_PLUS:
    case SDLK_EQUALS: // the plus key, unshifted, on most layouts
    case SDLK_KP_PLUS:
        return 1;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return -1;
    }
    return 0;
}

} // namespace ce::display
