#include "display/lost_connection.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace ce::display {

namespace {

// How long the program's own ending may take before the process just goes.
constexpr int kEndingTenths = 50;

// Xlib ends the process as soon as this returns, so it never does. SIGTERM
// runs the program's own ending, which leaves the desktop session; should
// the program ignore it, the process goes without its destructors.
int OnLostConnection(::Display*)
{
    std::fprintf(stderr, "%s: the desktop's display went away; the program ends\n", program_invocation_short_name);
    ::kill(::getpid(), SIGTERM);
    for (int tenth = 0; tenth < kEndingTenths; ++tenth)
        ::usleep(100'000);
    ::_exit(1);
}

} // namespace

void EndOnLostConnection()
{
    XSetIOErrorHandler(OnLostConnection);
}

} // namespace ce::display
