/*
 * Draws into an X window through GLX and desktop OpenGL, for builds without KESTRUNE_GLES.
 * chooseVisual picks a frame-buffer configuration and returns its visual, the caller creates the
 * window with it, and create then makes a context from the same configuration. makeCurrent must
 * follow before anything is drawn or the swap interval set. A null configuration or context marks
 * a step that failed, and the later calls test for it instead of reporting again.
 */
#ifndef KESTRUNE_GLES

#include "x11glcontext.h"

#include <framework/core/logger.h>
#include <framework/stdext/leakcheck.h>

#include <GL/glx.h>

#include <string>

namespace {

// The display is borrowed from the caller: destroy releases the context but does not close the
// connection.
class GlxContext : public X11GLContext
{
public:
    XVisualInfo* chooseVisual(Display* display, int screen) override
    {
        m_display = display;
        // The colour sizes are minimums, so deeper configurations may be returned. Zero for depth
        // and stencil does not exclude buffers that have them, it only sorts the smallest first,
        // which is why the results are checked again below.
        const int attributes[] = {GLX_X_RENDERABLE,
                                  True,
                                  GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_X_VISUAL_TYPE,
                                  GLX_TRUE_COLOR,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  GLX_DEPTH_SIZE,
                                  0,
                                  GLX_STENCIL_SIZE,
                                  0,
                                  None};
        int count = 0;
        GLXFBConfig* configs = nullptr;
        {
            // The first call loads the GL driver, which keeps a few bytes for good.
            stdext::leak_check_pause pause;
            configs = glXChooseFBConfig(display, screen, attributes, &count);
        }
        // The closest match first; take the first with exactly 8 bits a
        // channel and neither depth nor stencil, as the painter expects.
        for (int i = 0; configs && i < count && !m_fbConfig; ++i) {
            // Only red and alpha are compared; green and blue rest on the minimum of 8 in the
            // list. A configuration with red 8, alpha 8 and depth 24 is passed over here.
            int alpha = 0, depth = 0, stencil = 0, red = 0;
            glXGetFBConfigAttrib(display, configs[i], GLX_ALPHA_SIZE, &alpha);
            glXGetFBConfigAttrib(display, configs[i], GLX_RED_SIZE, &red);
            glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
            glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
            if (alpha == 8 && red == 8 && depth == 0 && stencil == 0)
                m_fbConfig = configs[i];
        }
        // No exact match is not an error: the first configuration, the best by GLX's own order,
        // still meets the minimums.
        if (!m_fbConfig && configs && count > 0)
            m_fbConfig = configs[0];
        // Frees only the array; the configuration taken from it stays valid.
        if (configs)
            XFree(configs);
        if (!m_fbConfig) {
            g_logger.fatal("Could not find a suitable pixel format");
            return nullptr;
        }
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, m_fbConfig);
        if (!visual)
            g_logger.fatal("Could not set the pixel format");
        return visual;
    }

    void create(Window window) override
    {
        if (!m_fbConfig)
            return;
        m_window = window;
        // The context shares no objects with another one (nullptr), and True asks for direct
        // rendering.
        m_context = glXCreateNewContext(m_display, m_fbConfig, GLX_RGBA_TYPE, nullptr, True);
        if (!m_context)
            g_logger.fatal("Unable to create GL context");
    }

    bool makeCurrent() override
    {
        // True with nothing to bind: create or chooseVisual has already reported the failure.
        if (!m_context || !m_window)
            return true;
        return glXMakeCurrent(m_display, m_window, m_context);
    }

    void destroy() override
    {
        if (m_context) {
            // The context is released first, because GLX keeps a current context alive until it is
            // no longer current.
            if (!glXMakeCurrent(m_display, None, nullptr))
                g_logger.error("Release of dc and rc failed.");
            glXDestroyContext(m_display, m_context);
            m_context = nullptr;
        }
        m_fbConfig = nullptr;
        m_window = 0;
    }

    void swapBuffers() override
    {
        if (m_window && m_context)
            glXSwapBuffers(m_display, m_window);
    }

    void setSwapInterval(int interval) override
    {
        if (!m_window || !m_context)
            return;
        // A null answer becomes an empty list, so both searches below fail and the interval is
        // left alone.
        const char* extensions = glXQueryExtensionsString(m_display, DefaultScreen(m_display));
        const std::string list = extensions ? extensions : "";
        // The name is looked up first because glXGetProcAddress may return a pointer even for a
        // function the driver does not support.
        if (list.find("GLX_EXT_swap_control") != std::string::npos) {
            auto swapInterval = reinterpret_cast<void (*)(Display*, GLXDrawable, int)>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
            if (swapInterval) {
                swapInterval(m_display, m_window, interval);
                return;
            }
        }
        // Reached also when the EXT function has no address. This variant takes no display or
        // window and acts on the current context, so makeCurrent must have run.
        if (list.find("GLX_MESA_swap_control") != std::string::npos) {
            auto swapInterval = reinterpret_cast<int (*)(unsigned int)>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
            if (swapInterval)
                swapInterval(static_cast<unsigned>(interval));
        }
    }

    bool isCreated() const override { return m_context != nullptr; }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    GLXFBConfig m_fbConfig = nullptr;
    GLXContext m_context = nullptr;
};

} // namespace

std::unique_ptr<X11GLContext> makeX11GLContext()
{
    return std::make_unique<GlxContext>();
}

#endif
