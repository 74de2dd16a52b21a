// Starting a program file directly, without a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ce::processes {

struct Spawned {
    pid_t pid = -1;
    int error = 0; // an errno value when pid is -1
};

// Runs the program open at file (a descriptor, which may be O_PATH) with the
// given arguments (argv[0] first) and the caller's environment. The file that
// runs is the one the descriptor holds, whatever its path names by now. Only
// standard input, output and error pass to the child; the child starts with
// no signal blocked and every signal at its default.
Spawned Spawn(int file, const std::vector<std::string>& arguments);

} // namespace ce::processes
