/*
 * Chooses one display for the process on first use and keeps it until Shutdown. The choice also
 * installs a hook through which the painting code reports changed windows to the display. One
 * mutex guards both the choice and its removal, so threads that ask at the same time get the same
 * display.
 */
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "windows/painting.h"

namespace ce::display {

namespace {

std::mutex mutex;
std::unique_ptr<Display> active;

bool DisplayServerNamed()
{
    // A variable that is set but empty counts as not set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

bool InTerminal()
{
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0 && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

std::unique_ptr<Display> Choose()
{
    const char* wanted = std::getenv("CE_DISPLAY");
    if (wanted && std::strcmp(wanted, "headless") == 0)
        return MakeHeadlessDisplay();
    // The environment is consulted only when CE_DISPLAY is absent. Set to an empty or unknown
    // word, it matches no branch and ends in the headless display.
    if ((wanted && std::strcmp(wanted, "sdl") == 0) || (!wanted && DisplayServerNamed())) {
        if (auto sdl = MakeSdlDisplay())
            return sdl;
        std::fprintf(stderr, "display: no SDL video device; running headless\n");
    }
    if ((wanted && std::strcmp(wanted, "terminal") == 0) || (!wanted && !DisplayServerNamed() && InTerminal())) {
        if (auto terminal = MakeTerminalDisplay())
            return terminal;
        std::fprintf(stderr, "display: no terminal; running headless\n");
    }
    return MakeHeadlessDisplay();
}

} // namespace

Display& Active()
{
    std::lock_guard lock(mutex);
    if (!active) {
        // Runs with the mutex held, so a display's constructor must not call Active().
        active = Choose();
        ce::windows::SetPresentHook([](HWND topLevel) { Active().Present(topLevel); });
    }
    return *active;
}

void Shutdown()
{
    std::lock_guard lock(mutex);
    // The hook goes first: it calls Active(), which would start a new display if a window were
    // presented after the reset.
    ce::windows::SetPresentHook(nullptr);
    active.reset();
}

namespace {

class HeadlessDisplay final : public Display {
public:
    void Present(HWND) override {}
    const char* Name() const override { return "headless"; }
};

} // namespace

std::unique_ptr<Display> MakeHeadlessDisplay()
{
    return std::make_unique<HeadlessDisplay>();
}

} // namespace ce::display
