#include "x11windowfinder.h"
#include "x11errortrap.h"
#include "x11properties.h"

#include <climits>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace X11WindowFinder {

namespace {

// Windows vanish while they are looked at: a request about one then fails
// instead of ending the process.
class Connection
{
public:
    Connection() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            m_trap.emplace(m_display);
    }
    ~Connection()
    {
        if (!m_display)
            return;
        m_trap.reset();
        XCloseDisplay(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }

private:
    Display* m_display;
    std::optional<X11ErrorTrap> m_trap;
};

bool hasClass(Display* display, Window window, const std::string& windowClass)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    const bool match = hint.res_class && windowClass == hint.res_class;
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return match;
}

// A window manager puts each client window inside frames of its own, so the
// client sits a few levels below the root; deeper windows are widgets.
constexpr int MaxDepth = 4;

std::optional<Window> search(Display* display, Window parent, const std::string& windowClass, int depth)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    // Children come bottom first; the topmost match is the one a user sees.
    for (unsigned int i = count; i-- > 0 && !found;) {
        if (hasClass(display, children[i], windowClass))
            found = children[i];
    }
    for (unsigned int i = count; i-- > 0 && !found && depth + 1 < MaxDepth;)
        found = search(display, children[i], windowClass, depth + 1);
    if (children)
        XFree(children);
    return found;
}

std::optional<std::string> clientMachine(Display* display, Window window)
{
    XTextProperty property{};
    if (!XGetWMClientMachine(display, window, &property))
        return std::nullopt;
    std::string machine;
    if (property.value && property.format == 8)
        machine.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    if (property.value)
        XFree(property.value);
    return machine;
}

std::optional<pid_t> windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return std::nullopt;
    std::optional<pid_t> pid;
    const std::optional<X11Property> property = readX11Property(display, window, pidAtom, 1, XA_CARDINAL);
    if (property && property->type == XA_CARDINAL && property->format == 32 && property->items == 1) {
        const unsigned long value = property->as<unsigned long>()[0];
        if (value > 0 && value <= static_cast<unsigned long>(INT_MAX))
            pid = static_cast<pid_t>(value);
    }
    if (!pid)
        return std::nullopt;

    // A process id means something only on the host that runs the window.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return std::nullopt;
    const std::optional<std::string> machine = clientMachine(display, window);
    if (machine && *machine != host)
        return std::nullopt;
    return pid;
}

} // namespace

std::optional<Found> findByClass(const std::string& windowClass)
{
    Connection connection;
    Display* display = connection.display();
    if (!display)
        return std::nullopt;
    const std::optional<Window> window = search(display, DefaultRootWindow(display), windowClass, 0);
    if (!window)
        return std::nullopt;
    return Found{windowPid(display, *window)};
}

} // namespace X11WindowFinder
