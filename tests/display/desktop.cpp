#include "desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace display_test {

namespace {

bool Installed(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void Stop(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

} // namespace

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

VirtualDesktop::VirtualDesktop(int width, int height)
{
    for (const char* program : {"Xvfb", "openbox"})
        if (!Installed(program)) {
            failure_ = std::string(program) + " is not installed (scripts/setup installs it)";
            return;
        }
    // Xvfb picks a free display number itself and names it once it accepts
    // connections, so test programs run side by side never race for one.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        failure_ = "no pipe for Xvfb";
        return;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = fork();
    if (server_ == 0) {
        int named = dup(ends[1]); // without close-on-exec, for Xvfb
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        std::string fd = std::to_string(named);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    char c = 0;
    while (server_ > 0 && poll(&wait, 1, 20000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
    x_ = XClient::Connect(display_);
    if (!x_) {
        failure_ = "cannot connect to Xvfb at " + display_;
        return;
    }
    manager_ = fork();
    if (manager_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("DISPLAY", display_.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (!Eventually([this] { return x_->HasWindowManager(); }))
        failure_ = "openbox did not start";
}

VirtualDesktop::~VirtualDesktop()
{
    x_.reset();
    Stop(manager_);
    Stop(server_);
}

} // namespace display_test
