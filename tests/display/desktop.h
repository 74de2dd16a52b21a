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

} // namespace display_test
