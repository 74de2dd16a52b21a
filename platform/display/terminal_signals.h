// The signals by which a terminal tells its programs that something changed,
// as a descriptor to wait on: SIGWINCH (its size changed) and SIGCONT (the
// program, or the run command it lives for, went on after a stop, perhaps
// in the terminal's foreground again). The kernel sends SIGWINCH to the
// terminal's foreground process group only; a program in a session of its
// own gets it from its run command, or not at all.
#pragma once

namespace ce::display {

// The handlers and the descriptor they report on are the process's, made
// once and never closed, so that a handler never writes to a descriptor
// that has meanwhile become another; each display takes what came.
class TerminalSignals {
public:
    TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Readable once one of the signals came; -1 when none can be reported.
    int Fd() const { return fd_; }
    // Empties it; whether a signal came since the last time.
    bool Take();

private:
    int fd_ = -1;
};

} // namespace ce::display
