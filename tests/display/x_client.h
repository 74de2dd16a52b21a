// A test's own connection to an X server, to find a program's native
// windows and to press their close buttons as a window manager does. Kept
// apart so that Xlib's names never meet the platform's.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace display_test {

class XClient {
public:
    // Nothing when the server cannot be reached.
    static std::unique_ptr<XClient> Connect(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The mapped top-level window with this title, if any.
    std::optional<unsigned long> FindMapped(const std::string& title);
    bool IsMapped(unsigned long window);
    // What a window manager sends when the user clicks the close button.
    void PressCloseButton(unsigned long window);

private:
    explicit XClient(void* display) : display_(display) {}
    void* display_;
};

} // namespace display_test
