// Starting a program file directly, without a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ce::processes {

// Whether the child runs on by itself or ends with the thread that spawns it
// (SIGTERM, as when a user ends it, also when that thread dies of SIGKILL).
enum class Lifetime { Own, EndsWithSpawner };

struct Spawned {
    pid_t pid = -1;
    int error = 0; // an errno value when pid is -1
};

// Runs the program open at file (a descriptor, which may be O_PATH) with the
// given arguments (argv[0] first) and the caller's environment. The file that
// runs is the one the descriptor holds, whatever its path names by now. Only
// standard input, output and error pass to the child; the child starts with
// no signal blocked and every signal at its default. A child that ends with
// its spawner is tied to the calling thread, not its process: the caller
// spawns from a thread that lives as long as the child may
// (child_process.h).
Spawned Spawn(int file, const std::vector<std::string>& arguments, Lifetime lifetime = Lifetime::Own);

} // namespace ce::processes
