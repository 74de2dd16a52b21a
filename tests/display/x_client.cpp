#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace display_test {

namespace {

Display* Of(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

std::unique_ptr<XClient> XClient::Connect(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return nullptr;
    return std::unique_ptr<XClient>(new XClient(connection));
}

XClient::~XClient()
{
    XCloseDisplay(Of(display_));
}

std::optional<unsigned long> XClient::FindMapped(const std::string& title)
{
    Display* display = Of(display_);
    ::Window root = DefaultRootWindow(display);
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<unsigned long> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (title == name && IsMapped(children[i]))
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool XClient::IsMapped(unsigned long window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(Of(display_), window, &attributes) && attributes.map_state == IsViewable;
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
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace display_test
