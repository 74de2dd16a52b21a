// The program's start-up code: judges the device root, begins the program's
// start (session/program_start.h), hands the command line to WinMain as wide
// text and ends the process with the value WinMain returns. Ctrl+C and
// SIGTERM end it as they end any Linux program.
#include <cstdio>
#include <string>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "processes/entry/termination_signals.h"
#include "resources/module_base.h"
#include "session/program_start.h"
#include "windows.h"

int main(int argc, char** argv)
{
    // Each diagnostic line reaches a pipe at once, not when the buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    ce::processes::EndOnTerminationSignals();
    // Nothing of a device that someone else could have put there is used;
    // the reason is on standard error already.
    if (!ce::TrustedDeviceRoot())
        return 1;
    // Until its first window is published, a copy of this program started
    // meanwhile waits for this one in FindWindow.
    ce::session::BeginProgramStart();
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += u' ';
        commandLine += ce::ToUtf16(argv[i]);
    }
    return WinMain(ce::resources::MainProgram(), nullptr, commandLine.data(), SW_SHOW);
}
