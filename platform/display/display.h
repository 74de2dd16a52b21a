#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/expected.h"
#include "windef.h"

namespace ce::display {

// Shows top-level windows somewhere. The headless display keeps them in
// memory only; the SDL display gives each a native window.
class Display {
public:
    virtual ~Display() = default;
    // Pixels of a top-level window changed.
    virtual void Present(HWND topLevel) = 0;
    virtual const char* Name() const = 0;
};

// The display of this process, started on first use on the calling thread,
// which becomes the thread whose queue receives the display's input. The
// CE_DISPLAY variable picks "sdl", "terminal" or "headless"; without it, SDL
// is used when a display server is named in the environment and can be
// reached, else the terminal when standard input and output are one (and
// TERM names a terminal that is not dumb), else none.
Display& Active();

// Done when CE_DISPLAY names a display or nothing; else the line that says
// why it names none.
Expected<void> CheckDisplayChoice();

// Stops the display and forgets the choice; for tests.
void Shutdown();

std::unique_ptr<Display> MakeHeadlessDisplay();
// Nothing when SDL cannot open a video device; SDL's reason then in `why`.
std::unique_ptr<Display> MakeSdlDisplay(std::string* why = nullptr);
// The terminal CE_TERMINAL names, else the process's own (/dev/tty);
// nothing when there is none.
std::unique_ptr<Display> MakeTerminalDisplay();

} // namespace ce::display
