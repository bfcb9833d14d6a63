#pragma once

#include "messagewindow.h"
#include "x11clipboard.h"
#include "x11errortrap.h"
#include "x11glcontext.h"
#include "x11properties.h"
#include "x11wmstate.h"

#include <optional>
#include <vector>

#include <X11/Xlib.h>

// The window on an X display, drawn through its GL context (GLX, or EGL in
// the GLES build). X events become
// WindowMessages for the shared handling; the window manager is asked through
// the usual hints (EWMH) for maximise, full screen, icon and placement, and
// where none runs the window places itself.
class X11Window : public MessageWindow
{
public:
    X11Window();

    void init() override;
    void terminate() override;

    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void showOnTop() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    void swapBuffers() override;
    void showMouse() override;
    void hideMouse() override;
    void displayFatalError(const std::string& message) override;

    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;

    void setTitle(const std::string& title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const std::string& iconFile) override;
    void setClipboardText(const std::string& text) override;

    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override { return "X11-" + contextName(); }

    // For whoever needs the native handles (tests, the screenshot tools).
    Display* getDisplay() const { return m_display; }
    Window getWindowId() const { return m_window; }

protected:
    int internalLoadMouseCursor(const WindowImage& image, const Point& hotSpot) override;
    bool makeContextCurrent() override;
    std::string contextName() const override
    {
#ifdef KESTRUNE_GLES
        return "EGL";
#else
        return "GLX";
#endif
    }

private:
    void createWindow();
    void setIdentity();
    void updateSizeHints();

    void handleEvent(XEvent& event);
    void handleKey(XKeyEvent& event, bool press);
    void handleConfigure(const XConfigureEvent& event);
    void handleWindowState();
    // Whether the window manager shows the window maximised; notes whether it
    // shows it full screen.
    bool readWindowState();
    // A shown window always reports its size, changed or not.
    void reportCurrentSize(bool maximized);
    WindowMessage message(WindowMessage::Type type, unsigned int state) const;

    // Asks the window manager to add or remove states; a window not (yet)
    // mapped, or one without a window manager, has the property written.
    void requestState(bool add, Atom first, Atom second);
    void placeOnDisplay(const Point& pos, const Size& size);
    void applyCursor();
    Point rootPosition();

    Display* m_display = nullptr;
    std::optional<X11ErrorTrap> m_trap;
    Window m_window = 0;
    Colormap m_colormap = 0;
    std::unique_ptr<X11GLContext> m_context;
    X11Atoms m_atoms{};
    X11Clipboard m_clipboard;
    X11WmState m_wm;
    unsigned int m_numLockMask = 0;
    Size m_lastReportedSize;

    std::vector<Cursor> m_cursors;
    Cursor m_cursor = 0;
    Cursor m_defaultCursor = 0;
    Cursor m_hiddenCursor = 0;
    int m_cursorDisplayCount = 0;

    bool m_hidden = true;
    bool m_mapped = false;
    std::optional<std::pair<Point, Size>> m_fullscreenPlacement;
    // The window's state says full screen (which may lag behind m_fullscreen).
    bool m_fullscreenShown = false;
    // Asked to leave full screen; the window manager has not placed the
    // window elsewhere yet.
    bool m_leavingFullscreen = false;
};
