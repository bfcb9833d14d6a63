/*
 * Opens a separate X connection that selects substructure events on the root window, then blocks
 * on its socket until a wanted event or a deadline arrives. The map and destroy waits are
 * predicates over one shared event loop, which discards the events it rejects, so the order of
 * waits matters.
 */
#include "x11testing.h"

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

XWatcher::XWatcher() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_trap.emplace(m_display);
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    // Once this returns the server has handled the selection, so windows mapped afterwards are
    // reported.
    XSync(m_display, False);
}

XWatcher::~XWatcher()
{
    if (!m_display)
        return;
    // Left to member destruction, the trap would outlive the display it was built on.
    m_trap.reset();
    XCloseDisplay(m_display);
}

bool XWatcher::waitFor(const std::function<bool(const XEvent&)>& predicate, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Drained before polling, because events already in Xlib's queue do not make the socket
        // readable.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (predicate(event))
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A timeout of 0 still examines pending events once.
        if (left.count() <= 0)
            return false;
        pollfd entry{ConnectionNumber(m_display), POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));
    }
}

Window XWatcher::waitForMapped(const std::string& title, int timeoutMs)
{
    Window found = 0;
    waitFor(
        [&](const XEvent& event) {
            // The title is read when the event is handled, not when the window was mapped.
            if (event.type != MapNotify || name(event.xmap.window) != title)
                return false;
            found = event.xmap.window;
            return true;
        },
        timeoutMs);
    return found;
}

bool XWatcher::waitForDestroyed(Window window, int timeoutMs)
{
    return waitFor(
        [&](const XEvent& event) { return event.type == DestroyNotify && event.xdestroywindow.window == window; },
        timeoutMs);
}

std::string XWatcher::name(Window window)
{
    char* text = nullptr;
    if (!XFetchName(m_display, window, &text) || !text)
        return {};
    std::string result = text;
    XFree(text);
    return result;
}

std::string XWatcher::property(Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string result;
    // The length counts 32-bit units: 65536 of them allow 256 KiB. With format 8, items is the
    // byte count.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 16, False, AnyPropertyType,
                           &type, &format, &items, &after, &data) == Success &&
        data && format == 8)
        result.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return result;
}
