#include "support/platform/x11testing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Milliseconds left until the deadline, at least 0.
int millisLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

void stop(std::optional<ChildProcess>& child)
{
    if (!child)
        return;
    kill(child->pid(), SIGTERM);
    child->wait();
    child.reset();
}

} // namespace

XWatcher::XWatcher() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_trap.emplace(m_display);
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

XWatcher::~XWatcher()
{
    if (!m_display)
        return;
    m_trap.reset();
    XCloseDisplay(m_display);
}

bool XWatcher::waitFor(const std::function<bool(const XEvent&)>& predicate, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (predicate(event))
                return true;
        }
        const int left = millisLeft(deadline);
        if (left == 0)
            return false;
        pollfd entry{ConnectionNumber(m_display), POLLIN, 0};
        poll(&entry, 1, left);
    }
}

Window XWatcher::waitForMapped(const std::string& title, int timeoutMs)
{
    Window found = 0;
    waitFor(
        [&](const XEvent& event) {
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
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 16, False, AnyPropertyType,
                           &type, &format, &items, &after, &data) == Success &&
        data && format == 8)
        result.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return result;
}

bool pollWindowUntil(X11Window& window, const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        window.poll();
        if (condition())
            return true;
        const int left = millisLeft(deadline);
        if (left == 0)
            return false;
        // The condition may also hang on another client (the window manager,
        // a clipboard tool): look again now and then even without an event.
        pollfd fd{ConnectionNumber(window.getDisplay()), POLLIN, 0};
        ::poll(&fd, 1, std::min(left, 20));
    }
}

bool WindowManagerDisplay::installed()
{
    return onPath("Xvfb") && onPath("openbox");
}

WindowManagerDisplay::~WindowManagerDisplay()
{
    if (m_display) {
        m_trap.reset();
        XCloseDisplay(m_display);
    }
    stop(m_manager);
    stop(m_server);
}

std::optional<std::string> WindowManagerDisplay::start(int width, int height, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The server picks a free display number itself and names it when it
    // accepts connections.
    m_server = ChildProcess::start("Xvfb",
                                   {"-displayfd", "1", "-screen", "0",
                                    std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                                   true);
    if (!m_server)
        return "cannot start Xvfb";
    std::string number;
    while (number.empty() || number.back() != '\n') {
        pollfd fd{m_server->outputFd(), POLLIN, 0};
        if (::poll(&fd, 1, millisLeft(deadline)) <= 0)
            return "Xvfb named no display in time";
        char c = 0;
        const ssize_t n = read(m_server->outputFd(), &c, 1);
        if (n == 0)
            return "Xvfb ended before it accepted connections";
        if (n < 0 && errno != EINTR)
            return "cannot read from Xvfb";
        if (n == 1)
            number += c;
    }
    number.pop_back();
    const std::string name = ":" + number;
    m_displayName.emplace("DISPLAY", name.c_str());

    m_display = XOpenDisplay(name.c_str());
    if (!m_display)
        return "cannot connect to Xvfb on " + name;
    m_trap.emplace(m_display);
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
    XSync(m_display, False);

    {
        // The system's own settings only, whatever the user running the
        // tests has configured; whatever it writes goes with the test.
        platformtesting::ScopedEnv config("XDG_CONFIG_HOME", m_home.path().c_str());
        platformtesting::ScopedEnv cache("XDG_CACHE_HOME", m_home.path().c_str());
        m_manager = ChildProcess::start("openbox", {"--sm-disable"});
    }
    if (!m_manager)
        return "cannot start openbox";
    while (!managed()) {
        XEvent event;
        while (XPending(m_display) > 0)
            XNextEvent(m_display, &event);
        const int left = millisLeft(deadline);
        if (left == 0)
            return "openbox did not take over " + name + " in time";
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&fd, 1, left);
    }
    return std::nullopt;
}

bool WindowManagerDisplay::managed()
{
    // The window manager announces itself by its check window; the work area
    // comes once it has laid out the screen.
    const Window root = DefaultRootWindow(m_display);
    bool ready = true;
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, root, XInternAtom(m_display, name, False), 0, 4, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) != Success ||
            !data || items == 0)
            ready = false;
        if (data)
            XFree(data);
    }
    return ready;
}
