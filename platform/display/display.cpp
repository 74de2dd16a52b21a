/*
 * Chooses and owns the process's one display. The first Active call makes it and hooks window
 * painting to it; Shutdown undoes both, so a later Active chooses afresh. The mutex guards the
 * pointer and the choice, not the display's use: a reference from Active is good only until
 * Shutdown.
 */
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <variant>

#include <unistd.h>

#include "display/display_variables.h"
#include "windows/painting.h"

namespace ce::display {

namespace {

std::mutex mutex;
std::unique_ptr<Display> active;

bool DisplayServerNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

bool InTerminal()
{
    const char* term = std::getenv("TERM");
    // Both ends must be terminals, so a program with piped output does not count.
    return term && *term && std::strcmp(term, "dumb") != 0 && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

std::unique_ptr<Display> Choose()
{
    auto read = ReadBackend(std::getenv("CE_DISPLAY"));
    if (const auto* problem = std::get_if<std::string>(&read)) {
        // Programs end on this before they show anything (CheckDisplayChoice);
        // one that shows regardless gets the display chosen for it.
        std::fprintf(stderr, "%s\n", problem->c_str());
        read = Backend::Automatic;
    }
    const Backend wanted = std::get<Backend>(read);
    if (wanted == Backend::Headless)
        return MakeHeadlessDisplay();
    // A failed SDL start ends in headless, not the terminal: the test below refuses Automatic when
    // a display server is named, even one that could not be reached.
    if (wanted == Backend::Sdl || (wanted == Backend::Automatic && DisplayServerNamed())) {
        std::string why;
        if (auto sdl = MakeSdlDisplay(&why))
            return sdl;
        std::fprintf(stderr, "display: no SDL video device (%s); running headless\n", why.c_str());
    }
    if (wanted == Backend::Terminal || (wanted == Backend::Automatic && !DisplayServerNamed() && InTerminal())) {
        if (auto terminal = MakeTerminalDisplay())
            return terminal;
        std::fprintf(stderr, "display: no terminal; running headless\n");
    }
    return MakeHeadlessDisplay();
}

} // namespace

Expected<void> CheckDisplayChoice()
{
    auto read = ReadBackend(std::getenv("CE_DISPLAY"));
    if (const auto* problem = std::get_if<std::string>(&read))
        return Failure(*problem);
    return Done();
}

Display& Active()
{
    std::lock_guard lock(mutex);
    if (!active) {
        active = Choose();
        // The hook locks the mutex again through Active, so it must not run on this thread while
        // the lock is held. Present itself runs after Active has released it.
        ce::windows::SetPresentHook([](HWND topLevel) { Active().Present(topLevel); });
    }
    return *active;
}

void Shutdown()
{
    std::lock_guard lock(mutex);
    // Unhooked before the display goes, or a later paint would start a new one through Active.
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
