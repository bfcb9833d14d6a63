#pragma once

#include "support/platform/platformtesting.h"

#include <framework/platform/childprocess.h>
#include <framework/platform/x11errortrap.h>
#include <framework/platform/x11window.h>

#include <support/tempdir.h>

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

// Polls the window until the condition holds, waiting on its connection in
// between; false after timeoutMs.
bool pollWindowUntil(X11Window& window, const std::function<bool()>& condition, int timeoutMs = 5000);

// An X server of the test's own (Xvfb) managed by a real window manager
// (openbox), for what only a window manager does to a window: maximise,
// full screen, frames. While it lives, DISPLAY names it; both programs are
// ended when it goes.
class WindowManagerDisplay
{
public:
    // Both programs are on PATH.
    static bool installed();

    WindowManagerDisplay() = default;
    ~WindowManagerDisplay();
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    // Starts the server with one screen of that size, then the window
    // manager, and waits until it manages the screen. The reason when that
    // did not happen within timeoutMs; nothing on success.
    std::optional<std::string> start(int width, int height, int timeoutMs);

    // The test's own connection to the server.
    Display* display() const { return m_display; }

private:
    bool managed();

    TempDir m_home;
    std::optional<ChildProcess> m_server;
    std::optional<ChildProcess> m_manager;
    std::optional<platformtesting::ScopedEnv> m_displayName;
    Display* m_display = nullptr;
    // The windows under test may go while the test looks at them.
    std::optional<X11ErrorTrap> m_trap;
};
