// SIGINT and SIGTERM end a program of the device as they end any Linux
// program, once it has left the desktop session so that no socket of a dead
// process stays behind.
#pragma once

namespace ce::processes {

// What the process does before a termination signal ends it: the session
// above installs its leaving at start-up. Null does nothing.
void SetTerminationCleanup(void (*cleanup)());

// Installs the handlers, and a watcher thread that runs the cleanup and
// then ends the process by the same signal with its default action. A second
// signal while the first is handled ends the process at once, unless it only
// repeats the first (the same signal from the same process, as a parent's
// death signal comes once for each of its threads). A signal that
// the process was started ignoring stays ignored. Calls after the first do
// nothing.
void EndOnTerminationSignals();

} // namespace ce::processes
