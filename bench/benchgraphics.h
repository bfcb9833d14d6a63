#pragma once

// The benchmark process's one window and OpenGL context, shared by every
// benchmark that draws or makes textures: the program's own window (g_window)
// and graphics layer, brought up once on first use and kept to the end of the
// process. Making a second window in the same process is what the program
// never does, and the driver refuses a second context on it.

#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/platform/platformwindow.h>

#include <cstdlib>

namespace benchgraphics {

constexpr int WindowSize = 512;

// False without an X display (run under xvfb-run).
inline bool open()
{
    static const bool ok = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        g_window.init();
        g_window.resize(Size(WindowSize, WindowSize));
        g_graphics.init();
        g_graphics.resize(Size(WindowSize, WindowSize));
        return g_painter != nullptr;
    }();
    return ok;
}

} // namespace benchgraphics
