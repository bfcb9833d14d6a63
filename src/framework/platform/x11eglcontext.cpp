/*
 * Draws into an X window through EGL and OpenGL ES 2, for builds with KESTRUNE_GLES defined. The
 * calls build on each other: chooseVisual opens the EGL display and picks a configuration, the
 * caller creates its window with the visual returned, create adds surface and context, and
 * makeCurrent binds them before drawing and swapping. A handle at its "no" value means that step
 * has not succeeded, and later calls test for it. destroy puts the handles back to that state.
 */
#ifdef KESTRUNE_GLES

#include "x11glcontext.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>
#include <framework/stdext/leakcheck.h>

#include <EGL/egl.h>

#include <string>

namespace {

// At least 4 bits a colour channel and alpha, OpenGL ES 2, no depth or stencil.
constexpr EGLint ConfigAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       4,
                                       EGL_GREEN_SIZE,
                                       4,
                                       EGL_BLUE_SIZE,
                                       4,
                                       EGL_ALPHA_SIZE,
                                       4,
                                       EGL_NONE};
// Without the version entry EGL would create an OpenGL ES 1 context. EGL_NONE ends the list.
constexpr EGLint ContextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

// Holds the four EGL handles, which depend on one another in the order display, configuration,
// surface, context.
class EglContext : public X11GLContext
{
public:
    // The X window needs its visual before it exists, so the display and the
    // configuration are settled here and the surface and context follow the
    // window in create.
    XVisualInfo* chooseVisual(Display* display, int screen) override
    {
        {
            // Opening the display loads the driver, which keeps a few bytes for good.
            stdext::leak_check_pause pause;
            m_display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
            if (m_display == EGL_NO_DISPLAY) {
                g_logger.fatal("EGL not supported");
                return nullptr;
            }
            if (!eglInitialize(m_display, nullptr, nullptr)) {
                g_logger.fatal("Unable to initialize EGL");
                return nullptr;
            }
        }
        // Only tells whether the display offers configurations at all; the number itself is not
        // used and count is overwritten below.
        EGLint count = 0;
        if (!eglGetConfigs(m_display, nullptr, 0, &count)) {
            g_logger.fatal("No valid GL configurations");
            return nullptr;
        }
        // Asked with no array first, EGL answers how many configurations
        // match, which is what tells an exact match from several.
        EGLint matches = 0;
        // The || chain stops at the first failure, so m_config is filled only when at least one
        // configuration matches.
        if (!eglChooseConfig(m_display, ConfigAttributes, nullptr, 0, &matches) || matches < 1 ||
            !eglChooseConfig(m_display, ConfigAttributes, &m_config, 1, &count) || count < 1) {
            g_logger.fatal("Failed to choose EGL config");
            return nullptr;
        }
        // With 12 matches, say, the first in EGL's sort order is used and the warning logged; a
        // single match passes silently.
        if (matches != 1)
            g_logger.warning("Didn't got the exact EGL config");

        // The window must have the visual that belongs to the configuration, or the surface cannot
        // be created for it. The id starts at 0, which no visual has, so a failed query ends in
        // the fatal report below.
        EGLint visualId = 0;
        eglGetConfigAttrib(m_display, m_config, EGL_NATIVE_VISUAL_ID, &visualId);
        XVisualInfo pattern{};
        pattern.visualid = static_cast<VisualID>(visualId);
        pattern.screen = screen;
        int visuals = 0;
        XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &visuals);
        if (!visual)
            g_logger.fatal("Could not set the pixel format");
        return visual;
    }

    void create(Window window) override
    {
        // chooseVisual has already reported why there is no configuration, so nothing more is
        // logged.
        if (m_display == EGL_NO_DISPLAY || !m_config)
            return;
        m_surface = eglCreateWindowSurface(m_display, m_config, static_cast<EGLNativeWindowType>(window), nullptr);
        if (m_surface == EGL_NO_SURFACE) {
            g_logger.fatal(stdext::format("Unable to create EGL surface: %s", std::to_string(eglGetError())));
            return;
        }
        m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, ContextAttributes);
        if (m_context == EGL_NO_CONTEXT)
            g_logger.fatal(stdext::format("Unable to create EGL context: %s", std::to_string(eglGetError())));
    }

    bool makeCurrent() override
    {
        // A missing context counts as success here, since its failure was reported when it arose.
        // False therefore means that EGL refused an existing context.
        if (m_context == EGL_NO_CONTEXT)
            return true;
        return eglMakeCurrent(m_display, m_surface, m_surface, m_context);
    }

    void destroy() override
    {
        // What the tear-down calls answer changes nothing: the handles go either way.
        if (m_display != EGL_NO_DISPLAY) {
            // Unbinding comes first because EGL puts off destroying a context or surface while it
            // is current.
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (m_context != EGL_NO_CONTEXT) {
                eglDestroyContext(m_display, m_context);
                m_context = EGL_NO_CONTEXT;
            }
            if (m_surface != EGL_NO_SURFACE) {
                eglDestroySurface(m_display, m_surface);
                m_surface = EGL_NO_SURFACE;
            }
            eglTerminate(m_display);
            m_display = EGL_NO_DISPLAY;
        }
        // A configuration belongs to its display connection and means nothing after eglTerminate.
        m_config = nullptr;
    }

    void swapBuffers() override
    {
        if (m_surface != EGL_NO_SURFACE)
            eglSwapBuffers(m_display, m_surface);
    }

    void setSwapInterval(int interval) override
    {
        // EGL applies the interval to the context current on the calling thread, so makeCurrent
        // has to come first.
        if (m_display != EGL_NO_DISPLAY)
            eglSwapInterval(m_display, interval);
    }

    // The context is made last in create, so having one implies a surface as well.
    bool isCreated() const override { return m_context != EGL_NO_CONTEXT; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
};

} // namespace

std::unique_ptr<X11GLContext> makeX11GLContext()
{
    return std::make_unique<EglContext>();
}

#endif
