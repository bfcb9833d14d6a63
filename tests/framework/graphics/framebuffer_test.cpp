/*
 * Draws known coloured squares through frame buffers and reads target pixels back to check
 * orientation, placement and restored state, with frame-buffer objects as well as on the
 * back-buffer path. One helper draws a 32 by 16 picture at an offset and another samples it at the
 * same offset. The painter colour must be half grey before the drawing helper runs, because it
 * checks that release brings this colour back. Other tests cover nested binds and a screenshot
 * that has to reach the disk.
 */
#include "support/graphics/graphicstesting.h"
#include "support/graphics/pngtools.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/graphics/apngloader.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/ogl/painterogl.h>
#include <framework/graphics/texture.h>
#include <framework/platform/platformwindow.h>
#include <framework/stdext/time.h>

#include <gtest/gtest.h>
#include <support/tempdir.h>

#include <framework/graphics/opengl.h>

#include <filesystem>
#include <fstream>

using namespace graphicstesting;

namespace {

using FrameBufferTest = GraphicsFixture<Graphics::Painter_OpenGL1>;

// Draws a red square into the buffer's top-left corner and a green one at
// its bottom-right, then the buffer's texture onto the target at (dx, dy).
void drawThroughFrameBuffer(const FrameBufferPtr& fb, int dx, int dy)
{
    // Until release, coordinates are the buffer's own, so (0, 0) is its top-left corner and not
    // the target's.
    fb->bind();
    g_painter->setAlphaWriting(true);
    // Not a clear: without frame-buffer objects that would clear the window.
    g_painter->setColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
    // The fill covers the whole buffer, so each pixel outside the two squares is a known blue. It
    // has to come before the squares or it would hide them.
    g_painter->drawFilledRect(Rect(0, 0, 32, 16));
    g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    g_painter->drawFilledRect(Rect(0, 0, 4, 4));
    g_painter->setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    // 28 + 4 = 32 and 12 + 4 = 16, so the square ends in the corner. With different colours in
    // opposite corners, a picture flipped vertically would show blue where red is expected.
    g_painter->drawFilledRect(Rect(28, 12, 4, 4));
    fb->release();
    // The last colour set inside the buffer was green and the grey was the caller's, so a release
    // that restored nothing would show green here.
    EXPECT_EQ(g_painter->getColor(), Color(0.5f, 0.5f, 0.5f, 1.0f)) << "release restores the state";
    // The texture is multiplied by the painter's colour; leaving the grey in place would halve
    // every channel.
    g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    g_painter->setAlphaWriting(true);
    g_painter->drawTexture(Rect(dx, dy, 32, 16), fb->getTexture());
}

// Each sample lies inside its area, not on an edge: red covers 0 to 3, green starts at (28, 12).
// The last drawn column is dx + 31, so dx + 33 must still show the cleared, transparent target. At
// (40, 30) the red sample is read from (41, 31).
void expectFrameBufferPicture(int dx, int dy)
{
    EXPECT_TRUE(near(pixelAt(dx + 1, dy + 1), {255, 0, 0, 255})) << toString(pixelAt(dx + 1, dy + 1));
    EXPECT_TRUE(near(pixelAt(dx + 30, dy + 14), {0, 255, 0, 255})) << toString(pixelAt(dx + 30, dy + 14));
    EXPECT_TRUE(near(pixelAt(dx + 15, dy + 8), {0, 0, 255, 255})) << toString(pixelAt(dx + 15, dy + 8));
    EXPECT_TRUE(near(pixelAt(dx + 33, dy + 8), {0, 0, 0, 0}))
        << "outside the drawn texture: " << toString(pixelAt(dx + 33, dy + 8));
}

TEST_F(FrameBufferTest, DrawingIntoAFrameBufferObjectComesOutTheRightWayUp)
{
    if (!g_graphics.canUseFBO())
        GTEST_SKIP() << "needs frame-buffer objects";
    const FrameBufferPtr fb = g_framebuffers.createFrameBuffer();
    EXPECT_TRUE(fb->hasFbo());
    fb->resize(Size(32, 16));
    const TexturePtr texture = fb->getTexture();
    fb->resize(Size(32, 16));
    EXPECT_EQ(fb->getTexture(), texture) << "resizing to the current size keeps the texture";
    // OpenGL counts rows from the bottom, so a picture rendered through a frame-buffer object lies
    // upside down in its texture. The flag records this, and the pixel checks below prove that
    // drawing makes up for it.
    EXPECT_TRUE(texture->isUpsideDown());

    g_painter->setColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    drawThroughFrameBuffer(fb, 40, 30);
    expectFrameBufferPicture(40, 30);
    EXPECT_EQ(g_painter->getResolution(), Size(TargetWidth, TargetHeight)) << "release restores the state";
    EXPECT_EQ(FrameBuffer::getBoundFbo(), 0u);
}

TEST_F(FrameBufferTest, BindsNest)
{
    if (!g_graphics.canUseFBO())
        GTEST_SKIP() << "needs frame-buffer objects";
    const FrameBufferPtr a = g_framebuffers.createFrameBuffer();
    const FrameBufferPtr b = g_framebuffers.createFrameBuffer();
    a->resize(Size(8, 8));
    b->resize(Size(4, 4));
    a->bind();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), a->getFbo());
    b->bind();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), b->getFbo());
    EXPECT_EQ(g_painter->getResolution(), Size(4, 4));
    // Releasing the inner buffer must return to the outer one with its 8 by 8 resolution, not to
    // the window; only the last release gets back to 0.
    b->release();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), a->getFbo());
    EXPECT_EQ(g_painter->getResolution(), Size(8, 8));
    a->release();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), 0u);
    // Starting from -1 keeps a query that wrote nothing from passing as 0. The driver is asked
    // directly, as a check independent of what FrameBuffer reports.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(FrameBufferTest, AScreenshotIsWrittenUprightAndOpaqueFromTheWorker)
{
    // Without frame-buffer objects the capture reads the screen region, not
    // what was drawn into the buffer earlier.
    if (!g_graphics.canUseFBO())
        GTEST_SKIP() << "needs frame-buffer objects";
    TempDir dir;
    const FrameBufferPtr fb = g_framebuffers.createFrameBuffer();
    fb->resize(Size(32, 16));
    fb->bind();
    g_painter->setAlphaWriting(true);
    // Alpha 0 is deliberate: the saved file must show this blue with alpha 255, which proves that
    // the screenshot forces opacity.
    g_painter->clear(Color(0.0f, 0.0f, 1.0f, 0.0f));
    g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    g_painter->drawFilledRect(Rect(0, 0, 4, 4));
    fb->release();

    const std::string file = dir.file("map.png");
    g_asyncDispatcher.spawn_thread();
    fb->doScreenshot(file);
    // One poll runs what waits on the main dispatcher. The loop below does not poll again, so
    // whatever is still to be done has to happen on the worker.
    g_dispatcher.poll();
    const ticks_t start = stdext::millis();
    // The wait ends when the file appears or after 5 seconds, so a write that never comes fails
    // the assertion instead of hanging the run.
    while (!std::filesystem::exists(file) && stdext::millis() - start < 5000)
        stdext::millisleep(2);
    g_asyncDispatcher.stop();
    ASSERT_TRUE(std::filesystem::exists(file));

    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator are needed; without them the line would
    // declare a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngFrames frames;
    ASSERT_EQ(load_apng({reinterpret_cast<const uint8*>(bytes.data()), bytes.size()}, frames), 0);
    ASSERT_EQ(frames.width, 32u);
    ASSERT_EQ(frames.height, 16u);
    auto at = [&](int x, int y) {
        // Rows are 32 pixels of 4 bytes: (20, 12) starts at byte (12 * 32 + 20) * 4 = 1616.
        const uint8* p = frames.slot(0) + (std::size_t(y) * 32 + x) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(at(1, 1), {255, 0, 0, 255})) << "the red square is at the top: " << toString(at(1, 1));
    EXPECT_TRUE(near(at(20, 12), {0, 0, 255, 255})) << "transparent pixels become opaque: " << toString(at(20, 12));
}

// Without frame-buffer objects (the probe child runs with the extensions
// hidden) the buffer draws into the back buffer, copies the result and puts
// the screen back.
TEST_F(FrameBufferTest, TheBackBufferPathDrawsCopiesAndRestores)
{
#ifdef KESTRUNE_GLES
    // The GLES build has no extension to hide: its setting alone decides.
    struct FboSettingOff
    {
        // The setting must be off before a buffer is created. The destructor turns it on again
        // however the test ends, so later tests keep their frame-buffer objects.
        FboSettingOff() { g_graphics.setUseFBO(false); }
        ~FboSettingOff() { g_graphics.setUseFBO(true); }
    } fboSettingOff;
#else
    if (g_graphics.canUseFBO())
        GTEST_SKIP() << "runs in a child without frame-buffer objects (FrameBufferProbe)";
#endif
    // The screen under the buffer's region holds a pattern that must come back.
    g_painter->setAlphaWriting(true);
    g_painter->setColor(Color(1.0f, 1.0f, 0.0f, 1.0f));
    g_painter->drawFilledRect(Rect(0, TargetHeight - 16, 32, 16));
    g_painter->setColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    const FrameBufferPtr fb = g_framebuffers.createFrameBuffer();
    EXPECT_FALSE(fb->hasFbo());
    fb->resize(Size(32, 16));
    drawThroughFrameBuffer(fb, 40, 30);
    expectFrameBufferPicture(40, 30);
    // The buffer used the window's bottom-left corner, which the painter
    // counts as the target's last rows.
    EXPECT_TRUE(near(pixelAt(5, TargetHeight - 5), {255, 255, 0, 255})) << toString(pixelAt(5, TargetHeight - 5));

    // A buffer larger than the window uses only the visible part and
    // restores it.
    const Size window = g_window.getSize();
    const FrameBufferPtr large = g_framebuffers.createFrameBuffer();
    large->resize(Size(window.width() + 64, window.height() + 64));
    // A request beyond the window is cut to the window's size, since the back buffer has no pixels
    // past it.
    EXPECT_EQ(large->getSize(), window);
    g_painter->setResolution(window);
    g_painter->setColor(Color(0.0f, 1.0f, 1.0f, 1.0f));
    g_painter->drawFilledRect(Rect(Point(0, 0), window));
    large->bind();
    g_painter->setAlphaWriting(true);
    // This turns the whole visible window red, so the cyan read after release can only come from
    // the saved screen. The second sample near the far corner shows that the restoration covers
    // the full size.
    g_painter->clear(Color(1.0f, 0.0f, 0.0f, 1.0f));
    large->release();
    EXPECT_TRUE(near(pixelAt(10, 10, window.height()), {0, 255, 255, 255}))
        << toString(pixelAt(10, 10, window.height()));
    EXPECT_TRUE(near(pixelAt(window.width() - 3, window.height() - 3, window.height()), {0, 255, 255, 255}));
}

} // namespace
