#pragma once

// The program's own window and graphics for the drawing benchmarks, brought
// up once per run: a 512x512 window on the X display with the fixed-function
// painter. False without a display (run under xvfb-run).
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/platform/platformwindow.h>

#include <cstdlib>

inline bool setUpBenchGraphics()
{
    static bool ok = false, tried = false;
    if (tried)
        return ok;
    tried = true;
    if (!std::getenv("DISPLAY"))
        return false;
    g_window.init();
    g_window.resize(Size(512, 512));
    g_graphics.init();
    g_graphics.resize(Size(512, 512));
    g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1);
    ok = g_painter != nullptr;
    return ok;
}
