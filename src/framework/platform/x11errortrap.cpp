#include "x11errortrap.h"

#include <mutex>

namespace {

// Traps nest (a message box shown while a window is looked up); Xlib keeps one
// handler for the whole process, so the traps form a chain of their own.
std::mutex s_mutex;
X11ErrorTrap* s_innermost = nullptr;
XErrorHandler s_outsideHandler = nullptr;

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display)
{
    std::lock_guard lock(s_mutex);
    m_outer = s_innermost;
    const XErrorHandler previous = XSetErrorHandler(&X11ErrorTrap::onError);
    if (!m_outer)
        s_outsideHandler = previous;
    s_innermost = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Errors of requests still in flight arrive before the trap goes.
    XSync(m_display, False);
    std::lock_guard lock(s_mutex);
    if (s_innermost == this) {
        s_innermost = m_outer;
    } else {
        // Released out of order by another thread: unlink from the middle.
        for (X11ErrorTrap* trap = s_innermost; trap; trap = trap->m_outer) {
            if (trap->m_outer == this) {
                trap->m_outer = m_outer;
                break;
            }
        }
    }
    if (!s_innermost)
        XSetErrorHandler(s_outsideHandler);
}

int X11ErrorTrap::onError(Display* display, XErrorEvent* error)
{
    XErrorHandler outside = nullptr;
    {
        std::lock_guard lock(s_mutex);
        for (X11ErrorTrap* trap = s_innermost; trap; trap = trap->m_outer) {
            if (trap->m_display == display)
                return 0;
        }
        outside = s_outsideHandler;
    }
    return outside ? outside(display, error) : 0;
}
