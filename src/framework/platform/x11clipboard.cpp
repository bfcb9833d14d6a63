/*
 * Copies and pastes text through the X11 CLIPBOARD selection, where the owner keeps the text and
 * hands it out on request. Setting a text stores it and claims the selection; from then on answer
 * serves each SelectionRequest from the stored copy. Reading returns that copy while this window
 * is the owner, and otherwise asks the owner to write the text into a property of this window and
 * waits for its SelectionNotify. All of it needs an attached window.
 */
#include "x11clipboard.h"

#include <framework/stdext/string.h>
#include <framework/stdext/time.h>

#include <iterator>

#include <poll.h>

#include <X11/Xatom.h>

namespace {

// A clipboard owner that answers slower than this is taken as absent.
constexpr int ClipboardTimeoutMs = 1000;
// Bound on a clipboard text read from another program.
constexpr long MaxClipboardBytes = 4 * 1024 * 1024;

// False covers both a timeout and an interrupted poll. The caller ignores the result and looks at
// the event queue and the clock again.
bool waitReadable(Display* display, int timeoutMs)
{
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) > 0;
}

} // namespace

void X11Clipboard::setText(const std::string& text)
{
    if (!m_target.window)
        return;
    // The text is stored before ownership is claimed, so a request that follows the claim finds
    // the new text.
    m_text = text;
    XSetSelectionOwner(m_target.display, m_target.atoms->clipboard, m_target.window, CurrentTime);
    XFlush(m_target.display);
}

std::string X11Clipboard::text()
{
    if (!m_target.window)
        return {};
    const Window owner = XGetSelectionOwner(m_target.display, m_target.atoms->clipboard);
    // Asking ourselves would only time out: the request would wait in the queue for answer while
    // this call blocks.
    if (owner == m_target.window)
        return m_text;
    if (owner == None)
        return {};

    // UTF-8 is tried first because STRING carries Latin-1 only. An owner that refuses it gets the
    // second request; one that does not answer at all ends the read.
    for (Atom target : {m_target.atoms->utf8String, static_cast<Atom>(XA_STRING)}) {
        // Clears what an earlier transfer left, so that old data cannot be taken for the new
        // answer.
        XDeleteProperty(m_target.display, m_target.window, m_target.atoms->selectionProperty);
        XConvertSelection(m_target.display, m_target.atoms->clipboard, target, m_target.atoms->selectionProperty,
                          m_target.window, CurrentTime);
        XFlush(m_target.display);

        // Wait for the answer only; every other event stays queued for the window's poll.
        XEvent event;
        bool answered = false;
        const ticks_t deadline = stdext::millis() + ClipboardTimeoutMs;
        while (!(answered = XCheckTypedWindowEvent(m_target.display, m_target.window, SelectionNotify, &event))) {
            // Unrelated events wake the poll too, so the rest is computed anew: after 300 ms, 700
            // ms are left.
            const ticks_t left = deadline - stdext::millis();
            if (left <= 0)
                break;
            waitReadable(m_target.display, static_cast<int>(left));
        }
        if (!answered)
            return {};
        if (event.xselection.property == None)
            continue;

        // The limit is counted in units of 4 bytes, as X does for property lengths: 4194304 / 4 =
        // 1048576 units.
        const std::optional<X11Property> property =
            readX11Property(m_target.display, m_target.window, m_target.atoms->selectionProperty, MaxClipboardBytes / 4,
                            AnyPropertyType, true);
        // A text delivered in pieces (INCR) or larger than the bound is not taken.
        if (!property || property->type == m_target.atoms->incr || property->bytesAfter != 0)
            return {};
        std::string text;
        if (property->format == 8)
            text.assign(property->as<char>(), property->items);
        return target == m_target.atoms->utf8String ? stdext::utf8_to_latin1(text) : text;
    }
    return {};
}

void X11Clipboard::answer(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None means refused. It stays so unless a branch below has written the property.
    reply.xselection.property = None;

    // Old clients name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    if (m_target.atoms && request.selection == m_target.atoms->clipboard && request.owner == m_target.window) {
        if (request.target == m_target.atoms->targets) {
            const Atom targets[] = {m_target.atoms->targets, m_target.atoms->utf8String, XA_STRING,
                                    m_target.atoms->text};
            XChangeProperty(m_target.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), static_cast<int>(std::size(targets)));
            reply.xselection.property = property;
        } else if (request.target == m_target.atoms->utf8String || request.target == m_target.atoms->text) {
            // The UTF-8 form can be longer than the stored text: the single byte E9 becomes C3 A9.
            // Hence its own size is sent.
            const std::string utf8 = stdext::latin1_to_utf8(m_text);
            XChangeProperty(m_target.display, request.requestor, property, m_target.atoms->utf8String, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                            static_cast<int>(utf8.size()));
            reply.xselection.property = property;
        } else if (request.target == XA_STRING) {
            XChangeProperty(m_target.display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
            reply.xselection.property = property;
        }
    }
    // Sent for refusals too, or the requestor would wait for an answer that never comes.
    XSendEvent(m_target.display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_target.display);
}
