// What the GLES build decides otherwise than the desktop build, on Mesa's
// OpenGL ES 2 through EGL under Xvfb: the shader painter is the only engine,
// capabilities follow the settings alone, the blend equation is kept but
// never sent, and every texture is stored as uncompressed GL_RGBA.
#ifdef KESTRUNE_GLES
#include "support/graphics/graphicstesting.h"

#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/ogl/painterogl.h>
#include <framework/graphics/texture.h>

#include <gtest/gtest.h>
#include <support/capture.h>

#include <framework/graphics/opengl.h>

#include <vector>

using namespace graphicstesting;

namespace {

// Fixture for the GLES decisions. Its helpers ask the driver itself for texture parameters and
// state, or draw a texture and read a pixel, so the tests see what reached OpenGL and not only
// what the painter remembers.
class GlesGraphicsTest : public GraphicsFixture<>
{
protected:
    void TearDown() override
    {
        // One test turns this setting off. Restoring it here also covers a test that stopped at a
        // failed assertion; otherwise later textures would get rounded storage.
        g_graphics.setUseNonPowerOfTwoTextures(true);
        GraphicsFixture::TearDown();
    }

    // The cast is unchecked and holds only while g_painter is a PainterOGL. The pointer is read
    // anew on each call, so a painter replaced by reopening graphics is picked up.
    static PainterOGL& painter() { return *static_cast<PainterOGL*>(g_painter); }
    static GLint texParameter(const TexturePtr& texture, GLenum name)
    {
        GLint value = 0;
        // glGetTexParameteriv answers for the texture that is currently bound, so the bind has to
        // come first.
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
    static GLint integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    // Draws the texture with its texels unblended, for reading them back.
    static Rgba drawnTexel(const TexturePtr& texture, const Rect& dest = Rect(0, 0, 4, 4))
    {
        resetTarget();
        painter().setAlphaWriting(true);
        // Replace copies the texel as it is. Normal blending over black would scale the colour by
        // alpha: {10, 20, 30} with alpha 40 would come out near {2, 3, 5}.
        painter().setCompositionMode(Painter::CompositionMode_Replace);
        painter().drawTexture(dest, texture);
        painter().setCompositionMode(Painter::CompositionMode_Normal);
        return pixelAt(dest.left(), dest.top());
    }
};

TEST_F(GlesGraphicsTest, TheShaderPainterIsChosenForEveryRequest)
{
    EXPECT_FALSE(g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL1));
    EXPECT_TRUE(g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL2));
    // Painter_Any is a request and not an engine, so it is never available, yet selecting it below
    // succeeds.
    EXPECT_FALSE(g_graphics.isPainterEngineAvailable(Graphics::Painter_Any));
    const struct
    {
        Graphics::PainterEngine request;
        // Tells whether the request itself was met. Asking for the fixed-function painter answers
        // false, but the shader painter is still in place afterwards, so callers are never left
        // without one.
        bool answer;
    } cases[] = {{Graphics::Painter_OpenGL1, false}, {Graphics::Painter_OpenGL2, true}, {Graphics::Painter_Any, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(g_graphics.selectPainterEngine(c.request), c.answer) << c.request;
        EXPECT_EQ(g_graphics.getPainterEngine(), Graphics::Painter_OpenGL2) << c.request;
        EXPECT_EQ(g_painter, g_graphics.getPainterOGL2()) << c.request;
        EXPECT_TRUE(g_painter->hasShaders());
    }
}

TEST_F(GlesGraphicsTest, APreferenceForTheFixedFunctionPainterStartsTheShaderPainter)
{
    closeGraphics();
    // Set while graphics is closed, so that the opening below already starts with this preference.
    g_graphics.setPreferredPainterEngine(Graphics::Painter_OpenGL1);
    std::string reason;
    bool opened = false;
    const std::string out = stdoutOf([&] { opened = openGraphics(reason); });
    // Reset before the assertion, because a failed opening would otherwise leave the preference
    // behind for the tests that follow.
    g_graphics.setPreferredPainterEngine(Graphics::Painter_Any);
    ASSERT_TRUE(opened) << reason;
    EXPECT_EQ(g_graphics.getPainterEngine(), Graphics::Painter_OpenGL2);
    EXPECT_EQ(g_painter, g_graphics.getPainterOGL2());
    EXPECT_NE(out.find("GPU "), std::string::npos) << out;
    // The doubled word is right: the program's own label comes first, and the version string of an
    // OpenGL ES driver itself begins with "OpenGL ES".
    EXPECT_NE(out.find("OpenGL OpenGL ES "), std::string::npos) << out;
    EXPECT_EQ(out.find("GLEW"), std::string::npos) << "no extension loader: " << out;
}

TEST_F(GlesGraphicsTest, CapabilitiesFollowTheSettingsAlone)
{
    EXPECT_TRUE(g_graphics.canUseShaders());
    // The answer is ignored because the request cannot be met here. On desktop the same call can
    // turn canUseShaders off; here it must change nothing.
    g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1);
    EXPECT_TRUE(g_graphics.canUseShaders()) << "whatever engine was asked for";
    EXPECT_TRUE(g_graphics.canUseFBO());
    EXPECT_TRUE(g_graphics.canUseHardwareMipmaps());
    EXPECT_TRUE(g_graphics.canUseNonPowerOfTwoTextures());
    EXPECT_TRUE(g_graphics.canUseClampToEdge());
    EXPECT_TRUE(g_graphics.canUseBlendFuncSeparate());
    EXPECT_FALSE(g_graphics.canUseBlendEquation());
    EXPECT_GT(g_graphics.getAlphaBits(), 0) << "the EGL configuration asks for alpha";
    // Compared with the setting rather than with a constant, so the check holds whichever way the
    // setting stands.
    EXPECT_EQ(g_graphics.canCacheBackbuffer(), g_graphics.isCacheBackbuffer());

    const FrameBufferPtr frameBuffer = g_framebuffers.createFrameBuffer();
    EXPECT_TRUE(frameBuffer->hasFbo());
}

TEST_F(GlesGraphicsTest, NonPowerOfTwoStorageFollowsTheSetting)
{
    ImagePtr image(new Image(Size(100, 60)));
    for (std::size_t i = 0; i < image->getPixels().size(); i += 4) {
        // Only red and alpha are written; green and blue rely on a new image being filled with
        // zeros, which gives opaque red.
        image->getPixels()[i] = 255;
        image->getPixels()[i + 3] = 255;
    }
    const TexturePtr exact(new Texture(image));
    EXPECT_EQ(exact->getGlSize(), Size(100, 60));

    // Changed between the two uploads, so the same image is stored once at its own size and once
    // rounded up to the next powers of two: 100 to 128 and 60 to 64.
    g_graphics.setUseNonPowerOfTwoTextures(false);
    const TexturePtr rounded(new Texture(image));
    EXPECT_EQ(rounded->getGlSize(), Size(128, 64));
    // Only the picture's part of the larger storage is drawn.
    drawnTexel(rounded, Rect(0, 0, 100, 60));
    // (99, 59) is the picture's last pixel and column 100 the first beyond it. If the whole
    // storage were mapped to the rectangle, the picture would shrink to about 78 columns and this
    // pixel would be empty.
    EXPECT_TRUE(near(pixelAt(99, 59), {255, 0, 0, 255})) << toString(pixelAt(99, 59));
    EXPECT_TRUE(near(pixelAt(100, 59), {0, 0, 0, 0}));
}

TEST_F(GlesGraphicsTest, WrappingClampsUnlessTheTextureRepeats)
{
    const TexturePtr texture(new Texture(ImagePtr(new Image(Size(3, 5)))));
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // Takes effect on the existing texture at once; nothing is drawn between the call and the
    // query.
    texture->setRepeat(true);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(GlesGraphicsTest, TheBlendEquationIsKeptButNeverSent)
{
    // Created before the equation changes, so that calls made by the setter and by refreshState
    // are both counted.
    GlStateCounter counter;
    painter().setBlendEquation(Painter::BlendEquation_Max);
    painter().refreshState();
    EXPECT_EQ(painter().getBlendEquation(), Painter::BlendEquation_Max);
    EXPECT_EQ(counter.count("glBlendEquation"), 0) << counter.describe();
    EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);

    // So light drawn with the maximum method adds: 0.4 over 0.4 gives 0.8.
    resetTarget(Color(0.4f, 0.0f, 0.0f, 1.0f));
    painter().setAlphaWriting(true);
    painter().setCompositionMode(Painter::CompositionMode_Addition);
    painter().setBlendEquation(Painter::BlendEquation_Max);
    painter().setColor(Color(0.4f, 0.0f, 0.0f, 1.0f));
    painter().drawFilledRect(Rect(0, 0, 4, 4));
    // 0.8 * 255 = 204. Had the maximum been in force, the result would be 0.4 * 255 = 102.
    EXPECT_TRUE(near(pixelAt(1, 1), {204, 0, 0, 255})) << toString(pixelAt(1, 1));
}

TEST_F(GlesGraphicsTest, NormalCompositionAlwaysUsesTheSeparateFunction)
{
    // Passing through Multiply makes the next call a real change of mode, so the factors read back
    // are not merely left over from the start.
    painter().setCompositionMode(Painter::CompositionMode_Multiply);
    painter().setCompositionMode(Painter::CompositionMode_Normal);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // Colour is blended by alpha while alpha itself adds up. Half-transparent paint on an opaque
    // target therefore leaves it opaque; the colour factors applied to alpha would give 0.5 * 0.5
    // + 1 * 0.5 = 0.75.
    EXPECT_EQ(integer(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ONE);
}

// OpenGL ES 2 takes pixels only in the layout the texture is stored in; every
// layout an image can have arrives as the same RGBA texels.
TEST_F(GlesGraphicsTest, PicturesOfEveryLayoutUploadAsRgba)
{
    // One byte is grey, two are grey and alpha, three are RGB, four are RGBA. Layouts without
    // alpha must arrive opaque.
    const struct
    {
        int bpp;
        std::vector<uint8> pixel;
        Rgba texel;
    } cases[] = {
        {1, {200}, {200, 200, 200, 255}},
        {2, {200, 100}, {200, 200, 200, 100}},
        {3, {10, 20, 30}, {10, 20, 30, 255}},
        {4, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        ImagePtr image(new Image(Size(3, 2), c.bpp));
        // The size counts bytes, so the index modulo the pixel length repeats the pixel: with
        // three bytes, byte 16 is 16 % 3 = 1 and gets 20.
        for (std::size_t i = 0; i < image->getPixels().size(); ++i)
            image->getPixels()[i] = c.pixel[i % c.pixel.size()];
        // glGetError hands out one queued error per call. The queue is emptied first so that an
        // error found below belongs to this upload.
        while (glGetError() != GL_NO_ERROR) {
        }
        const TexturePtr texture(new Texture(image));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.bpp << " bytes a pixel";
        const Rgba drawn = drawnTexel(texture, Rect(0, 0, 3, 2));
        EXPECT_TRUE(near(drawn, c.texel)) << c.bpp << " bytes a pixel: " << toString(drawn);
    }
}

// A one-texel checker drawn into a single pixel: with the levels built the
// smallest one, its average, is what shows.
TEST_F(GlesGraphicsTest, HardwareMipmapsAreBuiltWithGlGenerateMipmap)
{
    ImagePtr checker(new Image(Size(64, 64)));
    uint8* p = checker->getPixelData();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x, p += 4) {
            // Neighbours alternate, so every 2 by 2 block holds two white and two black texels and
            // averages 127.5. Each level below the full one is therefore an even grey, and the
            // tolerance of 3 absorbs rounding.
            p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
            p[3] = 255;
        }
    const TexturePtr texture(new Texture(checker));
    texture->setSmooth(true);
    ASSERT_FALSE(texture->hasMipmaps());
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_TRUE(texture->buildHardwareMipmaps());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(texture->hasMipmaps());
    // The expected filter combines the smoothing switched on above with the levels just built.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    const Rgba drawn = drawnTexel(texture, Rect(0, 0, 1, 1));
    EXPECT_TRUE(near(drawn, {128, 128, 128, 255}, 3)) << toString(drawn);

    // One image can serve as both frames, since the check is that each frame's texture gets its
    // own levels.
    std::vector<ImagePtr> frames{checker, checker};
    std::vector<int> delays{100, 100};
    const AnimatedTexturePtr animated(new AnimatedTexture(Size(64, 64), frames, delays));
    EXPECT_TRUE(animated->buildHardwareMipmaps());
    for (const TexturePtr& frame : animated->getFrames())
        EXPECT_TRUE(frame->hasMipmaps());
}

} // namespace

#endif
