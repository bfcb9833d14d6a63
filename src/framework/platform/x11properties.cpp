/*
 * Looks up the X atoms by name and fetches window properties for the code that talks to the window
 * manager and the clipboard. Both functions return plain values and keep no state here.
 */
#include "x11properties.h"

#include <iterator>

X11Atoms X11Atoms::intern(Display* display)
{
    X11Atoms a{};
    // Entry i here fills slot i below, so a new atom goes at the same place in both lists.
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_PID",
                           "_NET_WM_NAME",
                           "_NET_WM_ICON",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_SUPPORTING_WM_CHECK",
                           "UTF8_STRING",
                           "CLIPBOARD",
                           "TARGETS",
                           "TEXT",
                           "KESTRUNE_SELECTION",
                           "INCR"};
    Atom* slots[] = {&a.wmProtocols,
                     &a.wmDeleteWindow,
                     &a.netWmPid,
                     &a.netWmName,
                     &a.netWmIcon,
                     &a.netWmState,
                     &a.netWmStateMaximizedVert,
                     &a.netWmStateMaximizedHorz,
                     &a.netWmStateFullscreen,
                     &a.netWmStateHidden,
                     &a.netActiveWindow,
                     &a.netSupportingWmCheck,
                     &a.utf8String,
                     &a.clipboard,
                     &a.targets,
                     &a.text,
                     &a.selectionProperty,
                     &a.incr};
    // Compares only the counts; two entries swapped in one list would still compile.
    static_assert(std::size(names) == std::size(slots));
    Atom atoms[std::size(names)];
    // False makes the server create names it lacks, so a valid atom does not show that a window
    // manager supports it.
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
    for (std::size_t i = 0; i < std::size(names); ++i)
        *slots[i] = atoms[i];
    return a;
}

std::optional<X11Property> readX11Property(Display* display, Window window, Atom property, long maxLongs, Atom type,
                                           bool remove)
{
    X11Property read;
    unsigned char* data = nullptr;
    // With maxLongs 1, a 10-byte property yields 4 bytes and bytesAfter 6; the server deletes only
    // when nothing is left over.
    const int status = XGetWindowProperty(display, window, property, 0, maxLongs, remove ? True : False, type,
                                          &read.type, &read.format, &read.items, &read.bytesAfter, &data);
    // Owned before the check, so the early return frees it too.
    read.data.reset(data);
    // An empty property or one of another type still gives non-null data, with items 0, so callers
    // must check type and items.
    if (status != Success || !read.data)
        return std::nullopt;
    return read;
}
