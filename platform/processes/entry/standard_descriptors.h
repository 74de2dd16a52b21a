// A program started with standard input, output or error closed (a daemon
// manager, a shell's 1>&-) would hand those numbers to the first descriptors
// it opens: a pipe of its own would then take what the program prints as
// meant for it. So each closed one is opened on /dev/null first.
#pragma once

namespace ce::processes {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; the open
// ones stay as they are. Runs before anything else of the process opens a
// descriptor.
void OpenClosedStandardDescriptors();

} // namespace ce::processes
