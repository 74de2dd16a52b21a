// A terminal taken over for the display: no echo, no line editing, the
// alternate screen, the mouse reported, the cursor hidden. It is given back
// as it was when the guard ends it, and also when the process ends by
// SIGINT, SIGTERM, SIGHUP or SIGQUIT or crashes: the handlers give the
// terminal back, then do what the signal did before. The way back goes out
// whole, waiting for a terminal slow to take it, so that whoever takes the
// terminal next writes after it; the settings go back only while they are
// still the ones the guard set (a shell that has the terminal again has
// put its own).
#pragma once

#include <termios.h>

#include <string_view>

namespace ce::display {

class TerminalGuard {
public:
    // `original` is what the terminal gets back.
    TerminalGuard(int fd, const termios& original);
    ~TerminalGuard();
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

    // Takes the terminal over; false when its settings cannot be changed.
    bool Enter();
    // Gives it back, when taken.
    void Leave();
    bool Entered() const;
    // Lets go without giving back: another program has taken the terminal.
    void Abandon();
    // Writes all of `bytes` while the terminal is taken (a signal may give
    // it back at any time: then nothing more goes out); false on failure.
    bool Write(std::string_view bytes);

private:
    int fd_;
};

} // namespace ce::display
