// The painter caches its OpenGL state: drawing the same frame again issues no
// call that sets a value the driver already has; and it collects consecutive
// draws that share texture, state and program into one draw call.
#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>

#include <gtest/gtest.h>

#include <vector>

using namespace graphicstesting;

namespace {

TEST(PainterStateCache, ASteadyFrameIssuesNoRedundantStateCalls)
{
    if (!useGraphics(Graphics::Painter_OpenGL1))
        return;

    const TexturePtr a(new Texture(ImagePtr(new Image(Size(8, 8)))));
    const TexturePtr b(new Texture(ImagePtr(new Image(Size(16, 4)))));
    auto frame = [&] {
        g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        g_painter->drawTexture(Rect(0, 0, 8, 8), a);
        g_painter->drawTexture(Rect(10, 0, 8, 8), a);
        g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 0.5f));
        g_painter->drawFilledRect(Rect(0, 20, 10, 10));
        g_painter->setClipRect(Rect(0, 0, 64, 64));
        g_painter->drawTexture(Rect(20, 20, 16, 4), b);
        g_painter->setCompositionMode(Painter::CompositionMode_Addition);
        g_painter->drawTexture(Rect(40, 20, 8, 8), a);
        g_painter->setCompositionMode(Painter::CompositionMode_Normal);
        g_painter->setClipRect(Rect());
        g_painter->pushTransformMatrix();
        g_painter->translate(5, 5);
        g_painter->drawFilledRect(Rect(0, 40, 4, 4));
        g_painter->popTransformMatrix();
    };

    frame();
    GlStateCounter counter;
    frame();
    EXPECT_EQ(counter.redundant(), 0) << counter.describe();
    // Texture a stays bound from the end of one frame to its start; b is
    // bound once and a once after it.
    EXPECT_EQ(counter.count("glBindTexture"), 2) << counter.describe();
    // The first two draws of a share everything and go as one.
    EXPECT_EQ(counter.count("glDrawArrays"), 5) << counter.describe();

    // The same again with the frame in a saved state.
    counter.reset();
    g_painter->saveState();
    frame();
    g_painter->restoreSavedState();
    // Restoring re-applies the resolution's viewport whatever it was; nothing
    // else may repeat a value.
    EXPECT_EQ(counter.redundant() - counter.redundantCalls["glViewport"], 0) << counter.describe();
}

// Both painters (the shader painter alone in the GLES build): a run of
// sprites of one texture is one call; a texture, colour or kind change ends
// the run, and the pixels come out in the order drawn.
TEST(PainterBatch, DrawsThatShareEverythingGoAsOneCallAndAChangeOfTextureEndsIt)
{
    std::string reason;
    if (!openGraphics(reason))
        GTEST_SKIP() << reason;
    std::vector<Graphics::PainterEngine> engines;
    if (g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL2))
        engines.push_back(Graphics::Painter_OpenGL2);
#ifndef KESTRUNE_GLES
    engines.push_back(Graphics::Painter_OpenGL1);
#endif
    for (const Graphics::PainterEngine engine : engines) {
        SCOPED_TRACE(engine == Graphics::Painter_OpenGL2 ? "shader painter" : "fixed-function painter");
        ASSERT_TRUE(g_graphics.selectPainterEngine(engine));
        resetTarget();
        g_painter->setAlphaWriting(true);
        const TexturePtr a = gradientTexture(2, 2);
        const TexturePtr b = gradientTexture(1, 1);

        GlStateCounter counter;
        for (int i = 0; i < 10; ++i)
            g_painter->drawTexture(Rect(i * 4, 0, 4, 4), a);
        EXPECT_EQ(counter.count("glDrawArrays"), 0) << "the run is still being collected";
        g_painter->drawTexture(Rect(0, 2, 4, 4), b);
        EXPECT_EQ(counter.count("glDrawArrays"), 1) << "a's run went as one call when b came";
        g_painter->drawTexture(Rect(8, 2, 4, 4), b);
        g_painter->drawTexture(Rect(16, 8, 4, 4), a);
        EXPECT_EQ(counter.count("glDrawArrays"), 2);
        g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(counter.count("glDrawArrays"), 3) << "a colour change sends what was drawn in the old one";
        g_painter->drawTexture(Rect(20, 8, 4, 4), a);
        g_painter->drawFilledRect(Rect(24, 8, 4, 4));
        EXPECT_EQ(counter.count("glDrawArrays"), 4) << "a filled draw ends a textured run";
        g_painter->drawFilledRect(Rect(28, 8, 4, 4));
        g_painter->flush();
        EXPECT_EQ(counter.count("glDrawArrays"), 5) << counter.describe();

        // b was drawn over the top of a's run; the last draws went red.
        EXPECT_TRUE(near(pixelAt(36, 1), {10, 10, 200, 255})) << toString(pixelAt(36, 1));
        EXPECT_TRUE(near(pixelAt(1, 3), {10, 10, 200, 255})) << toString(pixelAt(1, 3));
        EXPECT_TRUE(near(pixelAt(18, 1), {50, 10, 200, 255})) << toString(pixelAt(18, 1));
        EXPECT_TRUE(near(pixelAt(16, 8), {10, 10, 200, 255})) << toString(pixelAt(16, 8));
        EXPECT_TRUE(near(pixelAt(22, 10), {50, 0, 0, 255})) << toString(pixelAt(22, 10));
        EXPECT_TRUE(near(pixelAt(30, 10), {255, 0, 0, 255})) << toString(pixelAt(30, 10));
    }
    g_graphics.selectPainterEngine(Graphics::Painter_Any);
}

} // namespace
