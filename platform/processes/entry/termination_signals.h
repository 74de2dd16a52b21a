// SIGINT and SIGTERM end a program of the device as they end any Linux
// program, once it has left the desktop session so that no socket of a dead
// process stays behind.
#pragma once

namespace ce::processes {

// Installs the handlers, and a watcher thread that leaves the session and
// then ends the process by the same signal with its default action. A second
// signal while the first is handled ends the process at once. A signal that
// the process was started ignoring stays ignored. Calls after the first do
// nothing.
void EndOnTerminationSignals();

} // namespace ce::processes
