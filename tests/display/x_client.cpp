/*
 * Looks at and drives the windows of an X desktop from outside the programs that own them, over
 * one Xlib connection that Connect opens and the destructor closes. Most questions are answered
 * from window properties read by Longs, which gives an empty list for a property that is absent,
 * so callers test for emptiness. Changes go out as window requests or client messages, while mouse
 * and keyboard input is faked through XTest in screen coordinates and lands on whatever window is
 * there. Flushing sends a request without waiting for its effect, so a caller has to allow time
 * before checking the result.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace display_test {

namespace {

Display* Of(void* display)
{
    return static_cast<Display*>(display);
}

// Windows come and go while a test looks at them; a window gone is no
// reason to end the test process, as Xlib's own handler would.
int IgnoreErrors(Display*, XErrorEvent*)
{
    // Xlib ignores this value. The failed call still reports through its own result, which is why
    // the callers below test theirs.
    return 0;
}

// A property of 32-bit items (which Xlib hands over as longs).
std::vector<unsigned long> Longs(Display* display, ::Window window, const char* name, Atom type)
{
    Atom property = XInternAtom(display, name, False);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // The length is in 32-bit units, so at most 65536 items are read. A property of another type
    // succeeds with a count of zero and so gives an empty list.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // The count is in items, not bytes, so reading a buffer of 8-bit or 16-bit items as longs
        // would run past its end.
        if (format == 32) {
            auto* items = reinterpret_cast<unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

std::string Title(Display* display, ::Window window)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom property = XInternAtom(display, "_NET_WM_NAME", False);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // When the property is absent, data stays null and the older WM_NAME is read below instead.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, utf8, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

std::unique_ptr<XClient> XClient::Connect(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return nullptr;
    // The handler belongs to the whole process, not to this connection, and stays in place after
    // the client is gone.
    XSetErrorHandler(IgnoreErrors);
    return std::unique_ptr<XClient>(new XClient(connection));
}

// Closing the connection also makes the server destroy windows left over from OpenWindow.
XClient::~XClient()
{
    XCloseDisplay(Of(display_));
}

bool XClient::HasWindowManager()
{
    Display* display = Of(display_);
    return !Longs(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

// The list is the one the window manager keeps on the root window, so it is empty without one. A
// window that vanishes during the loop stays in the result, with an empty title and pid 0, as does
// the pid of a window that states none.
std::vector<ClientWindow> XClient::Clients()
{
    Display* display = Of(display_);
    std::vector<ClientWindow> clients;
    for (unsigned long id : Longs(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        auto pid = Longs(display, id, "_NET_WM_PID", XA_CARDINAL);
        clients.push_back(ClientWindow{id, Title(display, id), pid.empty() ? 0 : static_cast<pid_t>(pid.front())});
    }
    return clients;
}

std::vector<ClientWindow> XClient::ClientsOf(pid_t pid)
{
    std::vector<ClientWindow> found;
    for (ClientWindow& client : Clients())
        if (client.pid == pid)
            found.push_back(std::move(client));
    return found;
}

// The title must match exactly; of several mapped windows sharing it, the first in the window
// manager's list is taken.
std::optional<unsigned long> XClient::FindMapped(const std::string& title)
{
    for (const ClientWindow& client : Clients())
        if (client.title == title && IsMapped(client.id))
            return client.id;
    return std::nullopt;
}

bool XClient::IsMapped(unsigned long window)
{
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped, so a window inside a hidden frame does
    // not count.
    return XGetWindowAttributes(Of(display_), window, &attributes) && attributes.map_state == IsViewable;
}

bool XClient::IsIconic(unsigned long window)
{
    Display* display = Of(display_);
    Atom state = XInternAtom(display, "WM_STATE", False);
    // The property's type has the same name as the property, hence one atom for both. Its first
    // item is the state.
    auto values = Longs(display, window, "WM_STATE", state);
    return !values.empty() && values.front() == IconicState;
}

std::vector<unsigned long> XClient::Icon(unsigned long window)
{
    return Longs(Of(display_), window, "_NET_WM_ICON", XA_CARDINAL);
}

unsigned long XClient::ActiveWindow()
{
    Display* display = Of(display_);
    auto values = Longs(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return values.empty() ? 0 : values.front();
}

std::optional<Geometry> XClient::GeometryOf(unsigned long window)
{
    Display* display = Of(display_);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    // The x and y in the attributes are relative to the parent, which may be the window manager's
    // frame. Translating the window's own corner gives its place on the screen.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return Geometry{x, y, attributes.width, attributes.height};
}

// Only the width and height of the geometry are used. Pixels come row by row: in a window 200
// wide, the one at x 10, y 3 has index 3 * 200 + 10 = 610.
std::optional<std::vector<std::uint32_t>> XClient::Pixels(unsigned long window, const Geometry& size)
{
    Display* display = Of(display_);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(size.width) * size.height);
    // The mask drops whatever is above the low 24 bits, so 0xFF336699 becomes 0x336699.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

void XClient::PressCloseButton(unsigned long window)
{
    Display* display = Of(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, which then
    // decides for itself whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Sets no _NET_WM_PID, so Clients reports this window with pid 0.
unsigned long XClient::OpenWindow(const std::string& title)
{
    Display* display = Of(display_);
    ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0, 0, 0xFFFFFF);
    XStoreName(display, window, title.c_str());
    XMapWindow(display, window);
    XFlush(display);
    return window;
}

void XClient::CloseWindow(unsigned long window)
{
    XDestroyWindow(Of(display_), window);
    XFlush(Of(display_));
}

void XClient::Minimise(unsigned long window)
{
    Display* display = Of(display_);
    XIconifyWindow(display, window, DefaultScreen(display));
    XFlush(display);
}

void XClient::Maximise(unsigned long window)
{
    Display* display = Of(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1; // from an application
    // The message goes to the root window with these masks because that is where a window manager
    // listens for it.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void XClient::Resize(unsigned long window, int width, int height)
{
    XResizeWindow(Of(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(Of(display_));
}

void XClient::Move(unsigned long window, int x, int y)
{
    XMoveWindow(Of(display_), window, x, y);
    XFlush(Of(display_));
}

std::optional<std::vector<unsigned long>> XClient::FrameExtents(unsigned long window)
{
    auto extents = Longs(Of(display_), window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4)
        return std::nullopt;
    return extents;
}

std::pair<int, int> XClient::ScreenSize()
{
    Display* display = Of(display_);
    return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// Does not flush; Press, Release and the wheel methods send the motion along with their own
// events.
void XClient::MoveTo(int x, int y)
{
    Display* display = Of(display_);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
}

void XClient::Press(int x, int y)
{
    MoveTo(x, y);
    XTestFakeButtonEvent(Of(display_), 1, True, CurrentTime);
    XFlush(Of(display_));
}

// Giving another point than Press did makes a drag.
void XClient::Release(int x, int y)
{
    MoveTo(x, y);
    XTestFakeButtonEvent(Of(display_), 1, False, CurrentTime);
    XFlush(Of(display_));
}

void XClient::Click(int x, int y)
{
    Press(x, y);
    Release(x, y);
}

// Each notch of a wheel is one press and release. With zero times, the flush still sends a motion
// queued before.
void XClient::Buttons(unsigned button, int times)
{
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(Of(display_), button, True, CurrentTime);
        XTestFakeButtonEvent(Of(display_), button, False, CurrentTime);
    }
    XFlush(Of(display_));
}

// Three steps press button 4 three times, and -3 presses button 5 three times.
void XClient::Wheel(int x, int y, int steps)
{
    MoveTo(x, y);
    // Buttons 4 and 5 are the wheel turned away from and towards the user.
    Buttons(steps > 0 ? 4 : 5, steps > 0 ? steps : -steps);
}

void XClient::SidewaysWheel(int x, int y, int steps)
{
    MoveTo(x, y);
    // Buttons 6 and 7 are the wheel tilted left and right.
    Buttons(steps > 0 ? 7 : 6, steps > 0 ? steps : -steps);
}

// Keys go down in the given order and up in reverse, so Control_L then c lets go of c while
// Control is still held.
void XClient::Keys(const std::vector<std::string>& chord)
{
    Display* display = Of(display_);
    std::vector<KeyCode> codes;
    for (const std::string& name : chord)
        codes.push_back(XKeysymToKeycode(display, XStringToKeysym(name.c_str())));
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
}

// A key sent down stays down, and affects later input, until a second call releases it.
void XClient::Key(const std::string& name, bool down)
{
    Display* display = Of(display_);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(name.c_str())), down ? True : False,
                      CurrentTime);
    XFlush(display);
}

} // namespace display_test
