// Which of the programs sharing one terminal owns it: a file in the run
// folder, one per terminal, holding the terminal's settings as the first
// program found them, then the programs' pids in the order they came. The
// last one still alive owns the terminal; the others neither draw nor read
// until it ends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace ce::display {

class TerminalOwners {
public:
    // Joins the stack of the terminal whose device number is `device`, in
    // `folder`; `found` is the terminal's settings now, kept when nobody
    // alive holds the terminal.
    TerminalOwners(std::filesystem::path folder, dev_t device, const termios& found);
    ~TerminalOwners();
    TerminalOwners(const TerminalOwners&) = delete;
    TerminalOwners& operator=(const TerminalOwners&) = delete;

    // Whether this process is the last live one.
    bool InFront() const;
    // Runs `write` while this process is the last live one, the stack held
    // so that no program joins until it returns: a program that has lost
    // the terminal writes nothing after the one that took it. False, and
    // `write` not run, when another program is in front.
    bool WhileInFront(const std::function<void()>& write) const;
    // The terminal's settings from before any of the programs took it.
    const termios& Original() const { return original_; }

private:
    std::filesystem::path path_;
    termios original_{};
};

} // namespace ce::display
