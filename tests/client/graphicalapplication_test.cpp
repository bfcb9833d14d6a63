// The application's window screenshot on Mesa under Xvfb, through the real
// g_app.doScreenshot: the capture waits for the dispatcher, the PNG is
// written on the worker thread, and the picture is upright and opaque where
// the back buffer was not. The application object lives in the top layer,
// which this test program is the one to link. Pillow decodes the file, so
// that our own codec does not check itself.
#include "support/graphics/graphicstesting.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/graphicalapplication.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/ogl/painterogl.h>

#include <support/capture.h>
#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace graphicstesting;

namespace {

// The RGBA values at the points, "r g b a" each, one a line.
std::string pixelsOf(const std::filesystem::path& file, const std::vector<std::pair<int, int>>& points)
{
    std::string list;
    for (const auto& [x, y] : points)
        list += "(" + std::to_string(x) + "," + std::to_string(y) + "),";
    return commandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                         "im = Image.open(sys.argv[1]).convert('RGBA'); print(im.width, im.height); "
                         "[print(*im.getpixel(p)) for p in [" +
                         list + "]]\" '" + file.string() + "' 2>&1");
}

TEST(GraphicalApplicationScreenshot, IsUprightAndOpaqueAndWaitsForTheDispatcher)
{
    if (!useGraphics())
        return;
    const bool startedWorker = !g_asyncDispatcher.isRunning();
    if (startedWorker)
        g_asyncDispatcher.spawn_thread();

    // The capture does not depend on the painter. The fixed-function one
    // draws the scene: llvmpipe's linear rasterizer gets the shader
    // painter's second solid colour wrong (see the painter comparison test).
    {
#ifndef KESTRUNE_GLES
        // (The GLES build has only the shader painter; its tests keep
        // llvmpipe off that rasterizer instead.)
        ASSERT_TRUE(g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1));
#endif
        const Size size = g_graphics.getViewportSize();
        const int w = size.width(), h = size.height();
        ASSERT_GE(w, 64);
        ASSERT_GE(h, 64);

        // Translucent blue everywhere, an opaque red band along the top and
        // a half-transparent green block in the bottom-right corner: upside
        // down or mirrored, the picture shows it.
        resetTarget(Color(0.0f, 0.0f, 1.0f, 0.25f));
        g_painter->setResolution(size);
        g_painter->setAlphaWriting(true);
        g_painter->setCompositionMode(Painter::CompositionMode_Replace);
        g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        g_painter->drawFilledRect(Rect(0, 0, w, 10));
        g_painter->setColor(Color(0.0f, 1.0f, 0.0f, 0.5f));
        g_painter->drawFilledRect(Rect(w - 20, h - 20, 20, 20));
        g_painter->setCompositionMode(Painter::CompositionMode_Normal);
        g_painter->setAlphaWriting(false);

        TempDir dir;
        const std::filesystem::path file = dir.path() / "window.png";
        g_app.doScreenshot(file.string());
        // Nothing is read before the dispatcher runs the capture.
        EXPECT_FALSE(std::filesystem::exists(file));
        g_dispatcher.poll();
        std::future<void> idle = g_asyncDispatcher.schedule([] {});
        ASSERT_EQ(idle.wait_for(std::chrono::seconds(10)), std::future_status::ready);

        EXPECT_EQ(pixelsOf(file, {{0, 0}, {w - 1, 5}, {w / 2, h / 2}, {w - 1, h - 1}, {w - 21, h - 1}, {0, h - 1}}),
                  std::to_string(w) + " " + std::to_string(h) + "\n" +
                      "255 0 0 255\n"   // top-left: the red band
                      "255 0 0 255\n"   // top-right
                      "0 0 255 255\n"   // the middle: blue, made opaque
                      "0 255 0 255\n"   // bottom-right: the green block
                      "0 0 255 255\n"   // just left of it
                      "0 0 255 255\n"); // bottom-left
        resetTarget();
    }
    g_graphics.selectPainterEngine(Graphics::Painter_Any);
    if (startedWorker)
        g_asyncDispatcher.stop();
}

} // namespace
