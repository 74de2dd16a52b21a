// A desktop for the display tests: an Xvfb server with the openbox window
// manager on it, for the life of the object, and a connection to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "x_client.h"

namespace display_test {

class VirtualDesktop {
public:
    VirtualDesktop(int width = 1280, int height = 900);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Why the desktop is not there, when it is not.
    const std::optional<std::string>& Failure() const { return failure_; }
    const std::string& Display() const { return display_; }
    XClient& X() { return *x_; }
    // Ends the server and its window manager, as the end of a desktop
    // session does; the connection to it goes first.
    void End();

private:
    std::optional<std::string> failure_;
    std::string display_;
    int number_ = -1;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::unique_ptr<XClient> x_;
};

// Looks until the condition holds or the bound passes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(15));

// A process the test starts: `inChild` runs in the child and ends in an
// exec or _exit. It is killed at the end unless it ended (with its whole
// process group when `ownGroup` made it lead one).
class ChildProcess {
public:
    explicit ChildProcess(const std::function<void()>& inChild, bool ownGroup = false);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();
    pid_t Pid() const { return pid_; }
    // The wait status once the process has ended within the bound.
    std::optional<int> WaitEnd(std::chrono::milliseconds bound);

private:
    pid_t pid_ = -1;
    bool ownGroup_ = false;
    std::optional<int> status_;
};

} // namespace display_test
