#include "desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/child_processes.h"

namespace display_test {

namespace {

bool Installed(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string LockFile(int number)
{
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

// The process that holds a display number, by the lock file its server
// wrote (its process id, as text).
pid_t LockHolder(int number)
{
    std::ifstream lock(LockFile(number));
    long pid = 0;
    return lock >> pid ? static_cast<pid_t>(pid) : -1;
}

void Stop(pid_t pid)
{
    testing_support::EndChild(pid);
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
    // A display number of this test's own, away from the low numbers that
    // servers started with -displayfd take, and checked to be ours by the
    // lock file Xvfb writes: a window manager or program that reached
    // another test's server by the same name would leave this one without.
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int attempt = 0; attempt < 8 && !x_; ++attempt) {
        int number = 300 + static_cast<int>((getpid() * 7919L + attempt * 104729L) % 3000);
        if (std::ifstream(LockFile(number)))
            continue;
        std::string name = ":" + std::to_string(number);
        const pid_t test = getpid();
        server_ = fork();
        if (server_ == 0) {
            testing_support::EndWithTest(test);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        bool ours = Eventually([&] { return LockHolder(number) == server_ || waitpid(server_, nullptr, WNOHANG) != 0; },
                               std::chrono::seconds(20)) &&
                    LockHolder(number) == server_;
        if (ours)
            x_ = XClient::Connect(name);
        if (x_) {
            display_ = name;
            number_ = number;
        } else {
            Stop(server_);
            server_ = -1;
        }
    }
    if (!x_) {
        failure_ = "Xvfb did not start";
        return;
    }
    const pid_t test = getpid();
    manager_ = fork();
    if (manager_ == 0) {
        testing_support::EndWithTest(test);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("DISPLAY", display_.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (!Eventually([this] { return x_->HasWindowManager(); }) || LockHolder(number_) != server_) {
        failure_ = "openbox did not start on this test's own server";
        return;
    }
    // The window manager names itself before it takes windows on, and a
    // window mapped in between is never mapped (SDL would wait for it
    // forever). A probe window, mapped again until the window manager lists
    // it, shows when it manages windows.
    bool managed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!managed && std::chrono::steady_clock::now() < deadline) {
        unsigned long probe = x_->OpenWindow("probe");
        managed = Eventually(
            [&] {
                for (const ClientWindow& client : x_->Clients())
                    if (client.id == probe)
                        return true;
                return false;
            },
            std::chrono::milliseconds(500));
        x_->CloseWindow(probe);
    }
    if (!managed)
        failure_ = "openbox does not manage windows";
}

VirtualDesktop::~VirtualDesktop()
{
    End();
}

void VirtualDesktop::End()
{
    x_.reset();
    Stop(server_);
    Stop(manager_);
    server_ = manager_ = -1;
}

ChildProcess::ChildProcess(const std::function<void()>& inChild, bool ownGroup) : ownGroup_(ownGroup)
{
    const pid_t test = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        testing_support::EndWithTest(test);
        if (ownGroup)
            setpgid(0, 0);
        inChild();
        _exit(127);
    }
    if (pid_ > 0 && ownGroup)
        setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !status_) {
        kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> ChildProcess::WaitEnd(std::chrono::milliseconds bound)
{
    Eventually(
        [&] {
            int status = 0;
            if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            return status_.has_value();
        },
        bound);
    return status_;
}

} // namespace display_test
