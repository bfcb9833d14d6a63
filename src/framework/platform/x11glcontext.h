#pragma once

#include <memory>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The rendering context of the X window. The desktop build draws through GLX,
// the GLES build through EGL; the window itself is the same in both and only
// asks its context for these steps. Every failure of choosing, creating or
// making current is fatal, with the context's own message.
class X11GLContext
{
public:
    virtual ~X11GLContext() = default;

    // Chooses the frame-buffer configuration on the display; the window must
    // be created with the visual answered (the caller frees it with XFree).
    // Null after a fatal report.
    virtual XVisualInfo* chooseVisual(Display* display, int screen) = 0;
    // Creates the context for the window created with that visual.
    virtual void create(Window window) = 0;
    virtual bool makeCurrent() = 0;
    // Destroys the handles that exist, in the reverse order of creation.
    virtual void destroy() = 0;
    virtual void swapBuffers() = 0;
    virtual void setSwapInterval(int interval) = 0;

    virtual bool isCreated() const = 0;
};

// The context of this build.
std::unique_ptr<X11GLContext> makeX11GLContext();
