#pragma once

#include "x11properties.h"

#include <vector>

// What the window manager shows of one window through the extended hints
// (EWMH): whether a manager runs at all, the states it lists for the window
// (_NET_WM_STATE), and the messages that ask it for other states or for focus.
// A window not yet mapped, or one without a manager, has its state list
// written directly instead.
class X11WmState
{
public:
    void attach(const X11Target& target) { m_target = target; }
    void detach() { m_target = {}; }

    bool managerRuns() const;
    std::vector<Atom> listed() const;
    void writeListed(const std::vector<Atom>& states);
    // Asks the manager to add or remove one or two states (a second of 0 is none).
    void sendRequest(bool add, Atom first, Atom second);
    // Asks the manager to raise and focus the window as a user's request.
    void requestActivation();

private:
    void sendToRoot(XEvent& event);

    X11Target m_target;
};
