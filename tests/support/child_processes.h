// Ending what a test started, also when the test fails or is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace testing_support {

// In a child just forked by `test`: the child is killed when the test ends,
// however it ends (a timeout's SIGKILL runs no destructor). Ends the child
// at once when the test is already gone. Only async-signal-safe calls, so it
// may run between fork and exec in a test with threads.
void EndWithTest(pid_t test);

// Ends a child of the test and reaps it: SIGTERM, then SIGKILL when it has
// not ended within the grace. True when it ended on SIGTERM.
bool EndChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));

// Ends a session the test started but whose members are not its children
// (a terminal's programs, with the jobs a shell in it made): SIGTERM to each
// member, then SIGKILL to whatever is left after the grace; returns once
// none is left, or a bound later. True when none is left.
bool EndSession(pid_t session, std::chrono::milliseconds grace = std::chrono::seconds(5));

// The live (not yet ended) processes of a session, and whether a process
// runs: both from /proc, so they see processes that are not the test's
// children.
std::vector<pid_t> SessionMembers(pid_t session);
bool Running(pid_t pid);
// Whether a process is stopped (SIGSTOP), from /proc.
bool Stopped(pid_t pid);
// The live processes that run the program file, lowest pid first.
std::vector<pid_t> ProcessesRunning(const std::filesystem::path& program);

} // namespace testing_support
