#include "x11window.h"
#include "x11keys.h"
#include "x11messagebox.h"

#include <framework/stdext/leakcheck.h>

#include <framework/core/logger.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {

X11Window s_x11Window;

constexpr int WheelStep = 120;

} // namespace

PlatformWindow& g_window = s_x11Window;

X11Window::X11Window() = default;

void X11Window::init()
{
    // Mesa's software rasterizer (llvmpipe, what machines without a GPU
    // draw with) reads a fragment shader's uniforms from the wrong place
    // from a program's second draw on through its linear fast path, so the
    // shader painter's solid and tinted draws come out in wrong colours.
    // The general path draws right; the driver reads this when it starts,
    // and a value the user set is kept. Other drivers ignore it.
    setenv("LP_PERF", "no_rast_linear", 0);
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        const char* name = XDisplayName(nullptr);
        g_logger.fatal(stdext::format("Unable to create window: cannot open the display %s", name ? name : ""));
        return;
    }
    // A clipboard requester that vanishes mid-answer is no reason to stop.
    m_trap.emplace(m_display);

    m_atoms = X11Atoms::intern(m_display);

    m_numLockMask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
    // Held keys then give repeated presses without releases in between; the
    // repetition the program sees is its own.
    XkbSetDetectableAutoRepeat(m_display, True, nullptr);

    createWindow();
    m_context->create(m_window);
    if (!makeContextCurrent())
        g_logger.fatal("Unable to make current " + contextName() + " context");
}

void X11Window::createWindow()
{
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);

    if (!m_context)
        m_context = makeX11GLContext();
    XVisualInfo* visual = m_context->chooseVisual(m_display, screen);
    if (!visual)
        return;

    const Size display(DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
    m_position = Point(static_cast<int>((display.width() - m_size.width()) * 0.5),
                       static_cast<int>((display.height() - m_size.height()) * 0.5));
    if (!m_maximized && !m_fullscreen) {
        m_unmaximizedPos = m_position;
        m_unmaximizedSize = m_size;
    }

    m_colormap = XCreateColormap(m_display, root, visual->visual, AllocNone);
    XSetWindowAttributes attrs{};
    attrs.colormap = m_colormap;
    attrs.border_pixel = 0;
    attrs.background_pixmap = None;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    m_window =
        XCreateWindow(m_display, root, m_position.x, m_position.y, m_size.width(), m_size.height(), 0, visual->depth,
                      InputOutput, visual->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attrs);
    XFree(visual);
    if (!m_window) {
        g_logger.fatal("Unable to create window");
        return;
    }
    m_hidden = true;
    m_clipboard.attach({m_display, m_window, &m_atoms});
    m_wm.attach({m_display, m_window, &m_atoms});

    setIdentity();
    updateSizeHints();
    XSetWMProtocols(m_display, m_window, &m_atoms.wmDeleteWindow, 1);

    m_defaultCursor = XCreateFontCursor(m_display, XC_left_ptr);
    static const char blank[8] = {};
    const Pixmap empty = XCreateBitmapFromData(m_display, m_window, blank, 8, 8);
    XColor black{};
    m_hiddenCursor = XCreatePixmapCursor(m_display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(m_display, empty);
    applyCursor();
    XFlush(m_display);
}

void X11Window::setIdentity()
{
    // Both halves: the name of the instance and of the class, so that the
    // program's own look-up by class finds this window.
    std::string className = m_className;
    XClassHint hint{className.data(), className.data()};
    XSetClassHint(m_display, m_window, &hint);

    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(m_display, m_window, m_atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);

    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0) {
        char* list[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(m_display, m_window, &machine);
            XFree(machine.value);
        }
    }
}

void X11Window::updateSizeHints()
{
    if (!m_window)
        return;
    XSizeHints* hints = XAllocSizeHints();
    // Static gravity: positions name the client area's corner, not the frame's.
    hints->flags = PPosition | PWinGravity;
    hints->x = m_position.x;
    hints->y = m_position.y;
    hints->win_gravity = StaticGravity;
    if (m_minimumSize.width() > 0 && m_minimumSize.height() > 0) {
        hints->flags |= PMinSize;
        hints->min_width = m_minimumSize.width();
        hints->min_height = m_minimumSize.height();
    }
    XSetWMNormalHints(m_display, m_window, hints);
    XFree(hints);
}

void X11Window::terminate()
{
    if (!m_display)
        return;
    if (m_window)
        XUndefineCursor(m_display, m_window);
    for (Cursor cursor : m_cursors)
        XFreeCursor(m_display, cursor);
    m_cursors.clear();
    for (Cursor* cursor : {&m_defaultCursor, &m_hiddenCursor}) {
        if (*cursor)
            XFreeCursor(m_display, *cursor);
        *cursor = 0;
    }
    m_cursor = 0;

    if (m_context)
        m_context->destroy();
    if (m_window) {
        m_clipboard.detach();
        m_wm.detach();
        XDestroyWindow(m_display, m_window);
        m_window = 0;
    }
    if (m_colormap) {
        XFreeColormap(m_display, m_colormap);
        m_colormap = 0;
    }
    m_trap.reset();
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_mapped = false;
    m_fullscreenShown = false;
    m_leavingFullscreen = false;
    m_visible = false;
}

bool X11Window::makeContextCurrent()
{
    return !m_context || !m_window || m_context->makeCurrent();
}

Point X11Window::rootPosition()
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return Point(x, y);
}

void X11Window::move(const Point& pos)
{
    if (!m_window)
        return;
    XMoveWindow(m_display, m_window, pos.x, pos.y);
    XFlush(m_display);
}

void X11Window::resize(const Size& size)
{
    if (size.width() < m_minimumSize.width() || size.height() < m_minimumSize.height())
        return;
    if (!m_window)
        return;
    XResizeWindow(m_display, m_window, size.width(), size.height());
    XFlush(m_display);
}

void X11Window::show()
{
    if (!m_window) {
        m_hidden = false;
        return;
    }
    // A window manager forgets the states of a window that was withdrawn.
    // Written before the map, they are there when it looks; asked for once
    // more after it, they also reach a window manager that is still letting
    // go of the window hidden just before, and clears them on the way.
    std::vector<std::pair<Atom, Atom>> states;
    if (m_maximized)
        states.emplace_back(m_atoms.netWmStateMaximizedVert, m_atoms.netWmStateMaximizedHorz);
    if (m_fullscreen)
        states.emplace_back(m_atoms.netWmStateFullscreen, 0);
    for (const auto& [first, second] : states)
        requestState(true, first, second);
    const bool wasHidden = m_hidden;
    m_hidden = false;
    XMapWindow(m_display, m_window);
    if (wasHidden && m_wm.managerRuns()) {
        for (const auto& [first, second] : states)
            m_wm.sendRequest(true, first, second);
    }
    XFlush(m_display);
}

void X11Window::showOnTop()
{
    show();
    if (!m_window)
        return;
    XRaiseWindow(m_display, m_window);
    if (m_wm.managerRuns())
        m_wm.requestActivation();
    else if (m_mapped)
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XFlush(m_display);
}

void X11Window::hide()
{
    m_hidden = true;
    if (!m_window)
        return;
    XWithdrawWindow(m_display, m_window, DefaultScreen(m_display));
    XFlush(m_display);
}

void X11Window::maximize()
{
    if (m_hidden || !m_window) {
        m_maximized = true;
        return;
    }
    requestState(true, m_atoms.netWmStateMaximizedVert, m_atoms.netWmStateMaximizedHorz);
    XFlush(m_display);
}

void X11Window::poll()
{
    fireKeysPress();
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        handleEvent(event);
    }
    // Until the window manager has taken the window out of full screen, the
    // window still has the screen's placement.
    if (!m_fullscreenShown && !m_leavingFullscreen)
        updateUnmaximizedPlacement();
}

void X11Window::swapBuffers()
{
    if (m_window && m_context)
        m_context->swapBuffers();
}

void X11Window::showMouse()
{
    ++m_cursorDisplayCount;
    applyCursor();
}

void X11Window::hideMouse()
{
    --m_cursorDisplayCount;
    applyCursor();
}

void X11Window::applyCursor()
{
    if (!m_window)
        return;
    Cursor cursor = m_defaultCursor;
    if (m_cursorDisplayCount < 0)
        cursor = m_hiddenCursor;
    else if (m_cursor)
        cursor = m_cursor;
    XDefineCursor(m_display, m_window, cursor);
    XFlush(m_display);
}

void X11Window::displayFatalError(const std::string& message)
{
    X11MessageBox::show("FATAL ERROR", message);
}

void X11Window::setMouseCursor(int cursorId)
{
    if (cursorId < 0 || cursorId >= static_cast<int>(m_cursors.size()))
        return;
    m_cursor = m_cursors[cursorId];
    ++m_cursorDisplayCount;
    applyCursor();
}

void X11Window::restoreMouseCursor()
{
    if (!m_cursor)
        return;
    m_cursor = 0;
    ++m_cursorDisplayCount;
    applyCursor();
}

int X11Window::internalLoadMouseCursor(const WindowImage& image, const Point& hotSpot)
{
    const int width = image.size.width();
    const int height = image.size.height();
    if (!m_window || image.bpp != 4 || width <= 0 || height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(width) * height * 4)
        return -1;

    // One bit a pixel, rows padded to whole bytes, least significant bit
    // first (the bitmap layout of XCreateBitmapFromData). Opaque white shows
    // white, fully clear is transparent, every other pixel shows black.
    const int stride = (width + 7) / 8;
    std::vector<char> source(static_cast<std::size_t>(stride) * height);
    std::vector<char> mask(source.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
            const bool clear = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
            const std::size_t byte = static_cast<std::size_t>(y) * stride + x / 8;
            const char bit = static_cast<char>(1 << (x % 8));
            if (white)
                source[byte] |= bit;
            if (!clear)
                mask[byte] |= bit;
        }
    }
    const Pixmap sourcePixmap = XCreateBitmapFromData(m_display, m_window, source.data(), width, height);
    const Pixmap maskPixmap = XCreateBitmapFromData(m_display, m_window, mask.data(), width, height);
    XColor white{};
    white.red = white.green = white.blue = 0xFFFF;
    XColor black{};
    // X refuses a hot spot outside the image.
    const int hotX = std::clamp(hotSpot.x, 0, width - 1);
    const int hotY = std::clamp(hotSpot.y, 0, height - 1);
    const Cursor cursor = XCreatePixmapCursor(m_display, sourcePixmap, maskPixmap, &white, &black, hotX, hotY);
    XFreePixmap(m_display, sourcePixmap);
    XFreePixmap(m_display, maskPixmap);
    if (!cursor)
        return -1;
    m_cursors.push_back(cursor);
    return static_cast<int>(m_cursors.size()) - 1;
}

void X11Window::setTitle(const std::string& title)
{
    if (!m_window)
        return;
    // WM_NAME is Latin-1 by definition; _NET_WM_NAME, which window managers
    // prefer, is UTF-8.
    XStoreName(m_display, m_window, title.c_str());
    const std::string utf8 = stdext::latin1_to_utf8(title);
    XChangeProperty(m_display, m_window, m_atoms.netWmName, m_atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XFlush(m_display);
}

void X11Window::setMinimumSize(const Size& minimumSize)
{
    m_minimumSize = minimumSize;
    updateSizeHints();
    if (m_display)
        XFlush(m_display);
}

void X11Window::placeOnDisplay(const Point& pos, const Size& size)
{
    XMoveResizeWindow(m_display, m_window, pos.x, pos.y, static_cast<unsigned>(std::max(size.width(), 1)),
                      static_cast<unsigned>(std::max(size.height(), 1)));
}

void X11Window::setFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return;
    m_fullscreen = fullscreen;
    if (!m_window)
        return;
    if (fullscreen) {
        m_fullscreenPlacement = std::make_pair(m_position, m_size);
        requestState(true, m_atoms.netWmStateFullscreen, 0);
        if (!m_wm.managerRuns())
            placeOnDisplay(Point(0, 0), getDisplaySize());
    } else {
        m_leavingFullscreen = m_fullscreenShown && m_wm.managerRuns();
        requestState(false, m_atoms.netWmStateFullscreen, 0);
        // A window manager puts the window back by itself; without one the
        // placement saved on entering is restored here.
        if (!m_wm.managerRuns() && m_fullscreenPlacement)
            placeOnDisplay(m_fullscreenPlacement->first, m_fullscreenPlacement->second);
    }
    XFlush(m_display);
}

void X11Window::setVerticalSync(bool enable)
{
    if (m_window && m_context && m_context->isCreated())
        m_context->setSwapInterval(enable ? 1 : 0);
}

void X11Window::setIcon(const std::string& iconFile)
{
    const std::optional<WindowImage> image = loadIcon(iconFile);
    if (!image)
        return;
    const int width = image->size.width();
    const int height = image->size.height();
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    if (!m_window || count == 0 || image->pixels.size() < count * 4)
        return;

    // Width, height, then one ARGB value a pixel; format-32 data is an array
    // of longs to Xlib, whatever their size.
    std::vector<unsigned long> data;
    data.reserve(count + 2);
    data.push_back(static_cast<unsigned long>(width));
    data.push_back(static_cast<unsigned long>(height));
    for (std::size_t i = 0; i < count; ++i) {
        const uint8* p = &image->pixels[i * 4];
        data.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                       (static_cast<unsigned long>(p[1]) << 8) | p[2]);
    }
    XChangeProperty(m_display, m_window, m_atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(m_display);
}

void X11Window::setClipboardText(const std::string& text)
{
    m_clipboard.setText(text);
}

std::string X11Window::getClipboardText()
{
    return m_clipboard.text();
}

Size X11Window::getDisplaySize()
{
    Display* display = m_display ? m_display : XOpenDisplay(nullptr);
    if (!display)
        return Size(0, 0);
    const int screen = DefaultScreen(display);
    const Size size(DisplayWidth(display, screen), DisplayHeight(display, screen));
    if (display != m_display)
        XCloseDisplay(display);
    return size;
}

void X11Window::requestState(bool add, Atom first, Atom second)
{
    const bool manager = m_wm.managerRuns();
    // Once a map is asked for, the window manager may be managing the window
    // before its map arrives here: the property alone could come too late
    // and the message alone too early, so both are sent until then.
    if (manager && !m_hidden) {
        m_wm.sendRequest(add, first, second);
        if (m_mapped)
            return;
    }

    // Unmapped, the window manager reads the property when the window
    // appears; without one, the property is all there is.
    std::vector<Atom> states = m_wm.listed();
    for (Atom atom : {first, second}) {
        if (!atom)
            continue;
        const auto it = std::find(states.begin(), states.end(), atom);
        if (add && it == states.end())
            states.push_back(atom);
        else if (!add && it != states.end())
            states.erase(it);
    }
    m_wm.writeListed(states);
    if (!manager && add && first == m_atoms.netWmStateMaximizedVert)
        placeOnDisplay(Point(0, 0), getDisplaySize());
}

WindowMessage X11Window::message(WindowMessage::Type type, unsigned int state) const
{
    WindowMessage message;
    message.type = type;
    message.ctrl = state & ControlMask;
    message.shift = state & ShiftMask;
    message.alt = state & Mod1Mask;
    message.numLock = m_numLockMask && (state & m_numLockMask);
    return message;
}

void X11Window::handleKey(XKeyEvent& event, bool press)
{
    char text[32];
    KeySym shown = NoSymbol;
    const int length = XLookupString(&event, text, sizeof(text), &shown, nullptr);
    const KeySym keysym = X11Keys::keyIdentity(XLookupKeysym(&event, 0), shown);

    // X gives the state from before the event; the system's key state, which
    // the handling expects, already counts the modifier being pressed.
    unsigned int state = event.state;
    unsigned int own = 0;
    if (keysym == XK_Control_L || keysym == XK_Control_R)
        own = ControlMask;
    else if (keysym == XK_Shift_L || keysym == XK_Shift_R)
        own = ShiftMask;
    else if (keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R)
        own = Mod1Mask;
    state = press ? (state | own) : (state & ~own);

    const bool alt = state & Mod1Mask;
    if (const std::optional<X11Keys::VirtualKey> key = X11Keys::virtualKey(keysym)) {
        WindowMessage::Type type;
        if (press)
            type = alt ? WindowMessage::SystemKeyDown : WindowMessage::KeyDown;
        else
            type = alt ? WindowMessage::SystemKeyUp : WindowMessage::KeyUp;
        WindowMessage keyMessage = message(type, state);
        keyMessage.virtualKey = key->code;
        keyMessage.extended = key->extended;
        handleMessage(keyMessage);
    }

    // Text follows the key-down. Keys pressed with Alt are commands, not
    // text; the delete keys type nothing.
    if (!press || alt || keysym == XK_Delete || keysym == XK_KP_Delete)
        return;
    for (int i = 0; i < length; ++i) {
        WindowMessage character = message(WindowMessage::Character, state);
        character.character = static_cast<unsigned char>(text[i]);
        handleMessage(character);
    }
}

void X11Window::handleConfigure(const XConfigureEvent& event)
{
    const Point pos = rootPosition();
    if (m_leavingFullscreen && (pos != Point(0, 0) || Size(event.width, event.height) != getDisplaySize()))
        m_leavingFullscreen = false;
    if (pos != m_position) {
        WindowMessage moveMessage = message(WindowMessage::Move, 0);
        moveMessage.point = pos;
        handleMessage(moveMessage);
    }
    const Size size(event.width, event.height);
    if (m_mapped && size != m_lastReportedSize) {
        WindowMessage sizeMessage = message(WindowMessage::Resize, 0);
        sizeMessage.size = size;
        sizeMessage.sizeKind = m_maximized ? WindowMessage::SizeMaximized : WindowMessage::SizeRestored;
        m_lastReportedSize = size;
        handleMessage(sizeMessage);
    }
}

bool X11Window::readWindowState()
{
    const std::vector<Atom> states = m_wm.listed();
    const auto has = [&](Atom atom) { return std::find(states.begin(), states.end(), atom) != states.end(); };
    m_fullscreenShown = has(m_atoms.netWmStateFullscreen);
    const bool listed = has(m_atoms.netWmStateMaximizedVert) && has(m_atoms.netWmStateMaximizedHorz);
    if (listed)
        m_leavingFullscreen = false;
    // A full-screen window need not be listed as maximised though it returns
    // to maximised when it leaves full screen; on the way out it may be
    // listed as neither for a while.
    if (m_fullscreenShown || m_leavingFullscreen)
        return m_maximized;
    return listed;
}

void X11Window::handleWindowState()
{
    // A window manager letting go of a hidden window clears its states, and
    // the change may be looked at before the unmap is: that is no restore by
    // the user, and the states are to come back when it is shown again.
    if (m_hidden)
        return;
    const bool maximized = readWindowState();
    if (!m_mapped || maximized == m_maximized)
        return;
    reportCurrentSize(maximized);
}

void X11Window::reportCurrentSize(bool maximized)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_window, &attributes);
    WindowMessage sizeMessage = message(WindowMessage::Resize, 0);
    sizeMessage.size = Size(attributes.width, attributes.height);
    sizeMessage.sizeKind = maximized ? WindowMessage::SizeMaximized : WindowMessage::SizeRestored;
    m_lastReportedSize = sizeMessage.size;
    handleMessage(sizeMessage);
}

void X11Window::handleEvent(XEvent& event)
{
    if (event.xany.window != m_window && event.type != SelectionRequest)
        return;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        handleKey(event.xkey, event.type == KeyPress);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool press = event.type == ButtonPress;
        const unsigned int button = event.xbutton.button;
        WindowMessage buttonMessage =
            message(press ? WindowMessage::ButtonDown : WindowMessage::ButtonUp, event.xbutton.state);
        buttonMessage.point = Point(event.xbutton.x, event.xbutton.y);
        if (button == Button4 || button == Button5) {
            if (!press)
                break;
            buttonMessage.type = WindowMessage::Wheel;
            buttonMessage.wheelDelta = button == Button4 ? WheelStep : -WheelStep;
        } else if (button == 6 || button == 7) {
            break; // the horizontal wheel has no event of its own
        } else if (button == Button1) {
            buttonMessage.button = WindowMessage::LeftButton;
        } else if (button == Button2) {
            buttonMessage.button = WindowMessage::MiddleButton;
        } else if (button == Button3) {
            buttonMessage.button = WindowMessage::RightButton;
        } else {
            buttonMessage.button = WindowMessage::ExtraButton;
            buttonMessage.extraButton = button == 8 ? 1 : button == 9 ? 2 : 0;
        }
        handleMessage(buttonMessage);
        break;
    }
    case MotionNotify: {
        WindowMessage moveMessage = message(WindowMessage::MouseMove, event.xmotion.state);
        moveMessage.point = Point(event.xmotion.x, event.xmotion.y);
        handleMessage(moveMessage);
        break;
    }
    case FocusIn:
    case FocusOut: {
        if (event.xfocus.detail == NotifyPointer)
            break;
        WindowMessage focusMessage = message(WindowMessage::Activate, 0);
        focusMessage.active = event.type == FocusIn;
        handleMessage(focusMessage);
        break;
    }
    case ConfigureNotify:
        handleConfigure(event.xconfigure);
        break;
    case MapNotify:
        m_mapped = true;
        // The window manager may have changed the states before the map
        // arrived here, while their changes were not yet looked at.
        reportCurrentSize(readWindowState());
        break;
    case UnmapNotify: {
        m_mapped = false;
        WindowMessage sizeMessage = message(WindowMessage::Resize, 0);
        sizeMessage.size = m_size;
        sizeMessage.sizeKind = WindowMessage::SizeMinimized;
        handleMessage(sizeMessage);
        break;
    }
    case PropertyNotify:
        if (event.xproperty.atom == m_atoms.netWmState)
            handleWindowState();
        break;
    case ClientMessage:
        if (event.xclient.message_type == m_atoms.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == m_atoms.wmDeleteWindow)
            handleMessage(message(WindowMessage::Close, 0));
        break;
    case SelectionRequest:
        if (event.xselectionrequest.owner == m_window)
            m_clipboard.answer(event.xselectionrequest);
        break;
    default:
        break;
    }
}
