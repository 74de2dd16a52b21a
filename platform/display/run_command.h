// The run command a terminal display's program lives for: the command that
// started the program in this terminal and stands in the terminal's
// foreground for it, named by its pid in CE_RUN_COMMAND. Once it is gone,
// however it ended, the program gives the terminal back and ends; while it
// is not in the terminal's foreground (stopped, say), the program leaves the
// terminal's input to whoever is. Such a command passes the terminal's
// SIGWINCH and SIGCONT on to the programs' process group, which sits in a
// session of its own that the terminal does not signal.
#pragma once

#include <sys/types.h>

#include <optional>

#include "base/unique_fd.h"

namespace ce::display {

inline constexpr char kRunCommandVariable[] = "CE_RUN_COMMAND";

class RunCommand {
public:
    // The command `named` names (a pid), when it is one of this process's
    // ancestors: one that is not has ended already, and another process may
    // carry its pid by now. Nothing when `named` names no pid.
    static std::optional<RunCommand> Named(const char* named);
    // The one the environment names.
    static std::optional<RunCommand> FromEnvironment();

    // Readable once the command has ended; -1 when it had before this
    // looked (or no pidfd could be had: then Gone() is to be asked now and
    // then).
    int Fd() const { return process_.Get(); }
    bool Gone() const;
    // Whether its process group is the foreground group of its terminal.
    bool InForeground() const;

private:
    pid_t pid_ = 0;
    UniqueFd process_; // its pidfd
    bool goneBefore_ = false;
};

} // namespace ce::display
