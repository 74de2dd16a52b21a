// Which of the programs sharing one terminal owns it: a file in the run
// folder, one per terminal, holding the terminal's settings as the first
// program found them, the number of times a program has joined, then the
// programs' pids in the order they came. The last one still running owns
// the terminal; the others neither draw nor read until it ends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/unique_fd.h"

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
    bool InFront();
    // Takes the terminal: runs `enter` while this process is the last live
    // one, the stack held, and makes this its turn. False, and `enter` not
    // run, when another program is in front.
    bool Take(const std::function<bool()>& enter);
    // Whether the turn this process took still holds: it is the last live
    // one and no program has joined since. A program that joined and left
    // again meanwhile has drawn over this one's picture.
    bool HoldsTurn();
    // Runs `write` while this process's turn holds, the stack held so that
    // no program joins until it returns: a program that has lost the
    // terminal writes nothing after the one that took it. False, and
    // `write` not run, when the turn is over.
    bool WhileInFront(const std::function<void()>& write);
    // The terminal's settings from before any of the programs took it.
    const termios& Original() const { return original_; }

    // Descriptors that become readable when the stack may have changed: its
    // file written, or the program in front ending without leaving it. Once
    // one is, TakeChanges() before looking again.
    std::vector<int> ChangeFds() const;
    void TakeChanges();
    // Whether a change can come unannounced (no inotify, or no pidfd for
    // the program in front): then the stack is to be looked at now and then.
    bool NeedsLooking() const { return !changes_ || (front_ > 0 && !frontEnd_); }

private:
    // The pid in front now; watches it when it is another process.
    pid_t Front(pid_t front);

    std::filesystem::path path_;
    termios original_{};
    unsigned long long turn_ = 0; // the joins counted when this one took its turn
    UniqueFd changes_;            // inotify on the stack's file
    pid_t front_ = 0;             // another process in front, watched by frontEnd_
    UniqueFd frontEnd_;           // its pidfd
};

} // namespace ce::display
