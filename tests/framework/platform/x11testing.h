#pragma once

#include <framework/platform/x11errortrap.h>

#include <functional>
#include <optional>
#include <string>

#include <X11/Xlib.h>

// A connection of the test's own to the display, watching what happens to the
// top-level windows, so that a test waits for a window event instead of
// sleeping. Tests that need it skip when there is no display.
class XWatcher
{
public:
    XWatcher();
    ~XWatcher();
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    Display* display() const { return m_display; }
    bool ok() const { return m_display != nullptr; }

    // Waits for an event of a top-level window that satisfies the predicate;
    // false when none came within timeoutMs.
    bool waitFor(const std::function<bool(const XEvent&)>& predicate, int timeoutMs);
    // The first top-level window mapped with that WM_NAME from now on; 0 when none.
    Window waitForMapped(const std::string& title, int timeoutMs);
    bool waitForDestroyed(Window window, int timeoutMs);

    std::string name(Window window);
    std::string property(Window window, const char* name);

private:
    Display* m_display;
    // Windows of other tests come and go on the same display while this
    // one looks at them.
    std::optional<X11ErrorTrap> m_trap;
};
