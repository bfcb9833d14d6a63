#include "x11wmstate.h"

#include <algorithm>

#include <X11/Xatom.h>

namespace {

// _NET_WM_STATE client messages.
constexpr long StateRemove = 0;
constexpr long StateAdd = 1;
// The states a window can have are a handful; this bounds a hostile list.
constexpr long MaxStates = 64;

} // namespace

bool X11WmState::managerRuns() const
{
    const std::optional<X11Property> check = readX11Property(m_target.display, DefaultRootWindow(m_target.display),
                                                             m_target.atoms->netSupportingWmCheck, 1, XA_WINDOW);
    return check && check->items == 1 && check->format == 32 && check->as<Window>()[0] != 0;
}

std::vector<Atom> X11WmState::listed() const
{
    const std::optional<X11Property> states =
        readX11Property(m_target.display, m_target.window, m_target.atoms->netWmState, MaxStates, XA_ATOM);
    if (!states || states->format != 32)
        return {};
    const Atom* atoms = states->as<Atom>();
    return std::vector<Atom>(atoms, atoms + states->items);
}

void X11WmState::writeListed(const std::vector<Atom>& states)
{
    XChangeProperty(m_target.display, m_target.window, m_target.atoms->netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void X11WmState::sendRequest(bool add, Atom first, Atom second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_target.window;
    event.xclient.message_type = m_target.atoms->netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? StateAdd : StateRemove;
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1; // a normal application
    sendToRoot(event);
}

void X11WmState::requestActivation()
{
    // Source 2, a pager: a user's request, which focus-stealing prevention lets through.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_target.window;
    event.xclient.message_type = m_target.atoms->netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    sendToRoot(event);
}

void X11WmState::sendToRoot(XEvent& event)
{
    XSendEvent(m_target.display, DefaultRootWindow(m_target.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
