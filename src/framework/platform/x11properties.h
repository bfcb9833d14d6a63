#pragma once

#include <memory>
#include <optional>

#include <X11/Xlib.h>

// The atoms this layer's window speaks in, interned in one round trip.
struct X11Atoms
{
    Atom wmProtocols, wmDeleteWindow, netWmPid, netWmName, netWmIcon, netWmState, netWmStateMaximizedVert,
        netWmStateMaximizedHorz, netWmStateFullscreen, netWmStateHidden, netActiveWindow, netSupportingWmCheck,
        utf8String, clipboard, targets, text, selectionProperty, incr;

    static X11Atoms intern(Display* display);
};

// The window a part of its handling works on; empty while there is none.
struct X11Target
{
    Display* display = nullptr;
    Window window = 0;
    const X11Atoms* atoms = nullptr;
};

// One window property as the server returned it. Format-32 items arrive as
// longs whatever the server's word size.
struct X11Property
{
    struct Free
    {
        void operator()(unsigned char* data) const { XFree(data); }
    };

    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    // Bytes left unread past the bound of the read.
    unsigned long bytesAfter = 0;
    std::unique_ptr<unsigned char, Free> data;

    template<class T> const T* as() const { return reinterpret_cast<const T*>(data.get()); }
};

// Reads at most maxLongs 32-bit units of a property of the given type
// (AnyPropertyType for any), deleting it after the read when asked to.
// Empty when the window has no such property or the request fails.
std::optional<X11Property> readX11Property(Display* display, Window window, Atom property, long maxLongs,
                                           Atom type = AnyPropertyType, bool remove = false);
