#include "processes/entry/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace ce::processes {

void OpenClosedStandardDescriptors()
{
    for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(standard, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one, since those below are open by now.
        const int null = open("/dev/null", O_RDWR | O_NOCTTY);
        if (null < 0)
            return; // nothing to stand in; the program goes on as it was started
        if (null != standard) {
            dup2(null, standard);
            close(null);
        }
    }
}

} // namespace ce::processes
