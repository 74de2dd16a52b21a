// A program whose standard output is a pipe that closed (`today.exe | head`)
// is not ended by its next write: SIGPIPE is ignored, so the write fails
// with EPIPE and the program goes on, as it does with any other failed write.
#pragma once

namespace ce::processes {

// Sets SIGPIPE to be ignored. Programs started from here get it back at its
// default (spawn.h).
void IgnoreBrokenPipes();

} // namespace ce::processes
