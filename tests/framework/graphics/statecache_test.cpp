// The painter caches its OpenGL state: drawing the same frame again issues no
// call that sets a value the driver already has.
#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>

#include <gtest/gtest.h>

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
    EXPECT_EQ(counter.count("glDrawArrays"), 6) << counter.describe();

    // The same again with the frame in a saved state.
    counter.reset();
    g_painter->saveState();
    frame();
    g_painter->restoreSavedState();
    // Restoring re-applies the resolution's viewport whatever it was; nothing
    // else may repeat a value.
    EXPECT_EQ(counter.redundant() - counter.redundantCalls["glViewport"], 0) << counter.describe();
}

} // namespace
