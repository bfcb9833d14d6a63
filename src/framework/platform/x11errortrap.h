#pragma once

#include <X11/Xlib.h>

// While it lives, protocol errors on one connection are ignored instead of
// ending the process (Xlib's default); errors on other connections go to
// whatever handler was there before. The connections of this layer are
// short-lived and private: a window that vanished while being looked at, or a
// dialog destroyed by someone else, is no reason to stop the program.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

private:
    static int onError(Display* display, XErrorEvent* error);

    Display* m_display;
    X11ErrorTrap* m_outer;
};
