// Starting a program file directly, without a shell.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ce::programs {

struct Spawned {
    pid_t pid = -1;
    int error = 0; // an errno value when pid is -1
};

// Runs file with the given arguments (argv[0] first) and the caller's
// environment. Only standard input, output and error pass to the child; the
// child starts with no signal blocked and every signal at its default.
Spawned Spawn(const std::filesystem::path& file, const std::vector<std::string>& arguments);

} // namespace ce::programs
