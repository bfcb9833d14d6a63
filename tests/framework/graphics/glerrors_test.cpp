// OpenGL errors are queued silently and surface in whichever later call
// happens to ask: graphics set-up, engine switches and ordinary drawing of
// both painters must leave none behind.
#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/platform/platformwindow.h>

#include <gtest/gtest.h>

#include <framework/graphics/opengl.h>

#include <string>

using namespace graphicstesting;

namespace {

// All queued errors, oldest first; empty when there are none.
std::string queuedErrors()
{
    std::string errors;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        errors += std::to_string(error) + " ";
    return errors;
}

TEST(GlErrors, SetUpEngineSwitchesAndDrawingOfBothPaintersQueueNone)
{
    if (!useGraphics())
        return;
    // Set up again as at program start, where the painter is bound before
    // the first resize gives it a size. The context stays: the program has
    // one for its whole run.
    queuedErrors();
    g_graphics.resize(Size());
    EXPECT_EQ(queuedErrors(), "") << "after a resize to no size";
    g_graphics.terminate();
    g_graphics.init();
    EXPECT_EQ(queuedErrors(), "") << "after set-up";
    g_graphics.resize(g_window.getSize());

    ImagePtr image(new Image(Size(2, 2)));
    const TexturePtr texture(new Texture(image));
    for (const auto engine : {Graphics::Painter_OpenGL1, Graphics::Painter_OpenGL2}) {
        if (!g_graphics.isPainterEngineAvailable(engine))
            continue;
        SCOPED_TRACE(engine == Graphics::Painter_OpenGL1 ? "fixed-function painter" : "shader painter");
        ASSERT_TRUE(g_graphics.selectPainterEngine(engine));
        EXPECT_EQ(queuedErrors(), "") << "after selecting the engine";
        resetTarget();
        g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        g_painter->drawFilledRect(Rect(0, 0, 4, 4));
        g_painter->drawTexture(Rect(4, 4, 2, 2), texture);
        g_painter->setClipRect(Rect(1, 1, 2, 2));
        g_painter->drawBoundingRect(Rect(0, 0, 8, 8), 1);
        pixelAt(1, 1);
        resetTarget();
        EXPECT_EQ(queuedErrors(), "") << "after a scene and a reset";
    }
    g_graphics.selectPainterEngine(Graphics::Painter_Any);
    EXPECT_EQ(queuedErrors(), "");
}

} // namespace
