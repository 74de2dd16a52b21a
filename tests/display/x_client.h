// A test's own connection to an X server: it finds a program's native
// windows through the window manager's client list, reads their pixels and
// states, and drives them as a desktop user does, with real pointer and key
// events (XTEST) and the window manager's close request. Kept apart so that
// Xlib's names never meet the platform's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace display_test {

struct ClientWindow {
    unsigned long id = 0;
    std::string title;
    pid_t pid = 0;
};

struct Geometry {
    int x = 0; // the client area's place on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

class XClient {
public:
    // Nothing when the server cannot be reached.
    static std::unique_ptr<XClient> Connect(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Whether a window manager runs (it names itself on the root window).
    bool HasWindowManager();
    // The window manager's managed windows, in its order.
    std::vector<ClientWindow> Clients();
    // Those of one process.
    std::vector<ClientWindow> ClientsOf(pid_t pid);
    // The mapped client window with this title, if any.
    std::optional<unsigned long> FindMapped(const std::string& title);
    bool IsMapped(unsigned long window);
    // ICCCM's iconic state, as a window manager sets it on minimising.
    bool IsIconic(unsigned long window);
    // _NET_WM_ICON: width, height, then ARGB pixels of each image; empty when unset.
    std::vector<unsigned long> Icon(unsigned long window);
    // The window the window manager has made active.
    unsigned long ActiveWindow();
    std::optional<Geometry> GeometryOf(unsigned long window);
    // The window's pixels as 0xRRGGBB, row by row; nothing when it cannot
    // be read.
    std::optional<std::vector<std::uint32_t>> Pixels(unsigned long window, const Geometry& size);

    // What a window manager sends when the user clicks the close button.
    void PressCloseButton(unsigned long window);
    // Opens and maps a plain window of this connection's own, as another
    // program would; it goes with the connection.
    unsigned long OpenWindow(const std::string& title);
    void CloseWindow(unsigned long window);
    // Asks the window manager to minimise the window.
    void Minimise(unsigned long window);
    // Asks the window manager to maximise the window, as its frame's button
    // does.
    void Maximise(unsigned long window);
    // Asks the window manager for a new size of the client area, which it
    // grants within the window's size hints, as for a drag on the frame.
    void Resize(unsigned long window, int width, int height);
    // Asks the window manager to move the client area's corner there.
    void Move(unsigned long window, int x, int y);
    // The frame's widths around the client area (_NET_FRAME_EXTENTS):
    // left, right, top, bottom; nothing when unset.
    std::optional<std::vector<unsigned long>> FrameExtents(unsigned long window);
    // The root window's size.
    std::pair<int, int> ScreenSize();

    // Real input, at screen pixels: a left click, a turn of the wheel (one
    // notch away from the user for positive steps), and key chords named by
    // their keysyms ("Control_L", "Tab", "a"): all pressed in order, then
    // released in reverse.
    void Click(int x, int y);
    void Press(int x, int y);
    void Release(int x, int y);
    void Wheel(int x, int y, int steps);
    // A sideways wheel (buttons 6 and 7): positive steps to the right.
    void SidewaysWheel(int x, int y, int steps);
    void Keys(const std::vector<std::string>& chord);
    // One key, by its keysym, pressed or let go: chords held around the
    // pointer, or let go in another order.
    void Key(const std::string& name, bool down);

private:
    explicit XClient(void* display) : display_(display) {}
    void MoveTo(int x, int y);
    void Buttons(unsigned button, int times);
    void* display_;
};

} // namespace display_test
