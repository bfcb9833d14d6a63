/*
 * Checks how textures choose their storage, filtering and coordinates, how an animation steps
 * through its frames, and how the texture manager caches, reports and reloads pictures. Pictures
 * for the manager are mostly encoded in memory, written enciphered into a temporary folder and
 * requested back by path. The graphics settings, clock, resource manager and texture manager are
 * globals shared by the tests, so a test that changes one puts it back or clears it. Animation
 * tests set the clock by hand to get exact frame times, then return it to real time.
 */
#include "support/graphics/graphicstesting.h"
#include "support/graphics/pngtools.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/apngloader.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/platform/platform.h>
#include <framework/stdext/time.h>

#include <gtest/gtest.h>
#include <support/capture.h>
#include <support/tempdir.h>

#include <framework/graphics/opengl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace graphicstesting;

namespace {

// Builds an opaque picture of one colour, (red, 255, 255, 255), so the red value alone tells which
// version of a file was loaded.
std::string pngOf(int width, int height, uint8 red)
{
    std::vector<uint8> pixels(std::size_t(width) * height * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = red;
    std::ostringstream out;
    EXPECT_TRUE(save_png(out, uint32(width), uint32(height), pixels));
    return out.str();
}

using TextureTest = GraphicsFixture<Graphics::Painter_OpenGL1>;

// Each test of the texture manager reads files of its own folder through
// the resource manager, enciphered as the program stores them.
class TextureManagerTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the setup would go on with no graphics.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(g_resources.init(nullptr));
        // File times come from the platform layer, as the application sets it up.
        g_resources.setPlatformHooks(
            {[] { return g_platform.getCurrentDir(); },
             [](const std::string& file) { return g_platform.getFileModificationTime(file); }});
        g_resources.addBuildMachines();
        // Writing and searching use the same folder, so what writeImage stores is what getTexture
        // finds.
        ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string(), false));
        // The cache is global and keyed by path; an entry left by an earlier test could answer for
        // a file of the same name here.
        g_textures.clearCache();
    }
    // GoogleTest calls this even when the body stopped at a failed ASSERT, so cached textures and
    // search paths do not reach the next test.
    void TearDown() override
    {
        g_textures.clearCache();
        g_resources.terminate();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The content is a plain
    // PNG before enciphering, whatever extension the name has.
    void writeImage(const std::string& name, const std::string& png)
    {
        ASSERT_TRUE(g_resources.writeCipheredFileContents(name, png));
    }

    // GoogleTest builds a new fixture object for each test, so every test gets its own folder,
    // which outlives TearDown.
    TempDir m_dir;
};

TEST_F(TextureTest, StorageIsThePictureSizeWhenTheDriverAllowsIt)
{
    // The rounded-up case runs in a child that hides the extension (TexturePowerOfTwo).
    const bool exact = g_graphics.canUseNonPowerOfTwoTextures();
    const TexturePtr texture(new Texture(ImagePtr(new Image(Size(100, 30)))));
    EXPECT_EQ(texture->getGlSize(), exact ? Size(100, 30) : Size(128, 32));
    float u = 0, v = 0;
    // The matrix turns picture pixels into texture coordinates. In rounded-up storage the
    // picture's far corner is not at 1 but at 100 / 128 = 0.78125 and 30 / 32 = 0.9375.
    texture->getTransformMatrix().map(100, 30, u, v);
    EXPECT_FLOAT_EQ(u, exact ? 1.0f : 0.78125f);
    EXPECT_FLOAT_EQ(v, exact ? 1.0f : 0.9375f);
}

TEST_F(TextureTest, MipmapsForceAPowerOfTwoAndUploadEveryLevel)
{
    const TexturePtr texture(new Texture(ImagePtr(new Image(Size(64, 64))), true));
    EXPECT_TRUE(texture->hasMipmaps());
#ifndef KESTRUNE_GLES
    // OpenGL ES 2 cannot be asked for the size of a level.
    GLint width = 0;
    // The level query reads whichever texture is bound, so this one is bound first.
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1) << "seven levels, 64 down to 1";
#endif

    // Unlike the test above there is no case for driver support: with mipmaps the storage is
    // rounded up to 128x32 even where exact sizes are allowed.
    const TexturePtr odd(new Texture(ImagePtr(new Image(Size(100, 30))), true));
    EXPECT_EQ(odd->getGlSize(), Size(128, 32));
    float u = 0, v = 0;
    odd->getTransformMatrix().map(100, 30, u, v);
    EXPECT_FLOAT_EQ(u, 0.78125f);
    EXPECT_FLOAT_EQ(v, 0.9375f);
}

TEST_F(TextureTest, ATooLargePictureIsLoggedAndKeepsNoPicture)
{
    const int previous = g_graphics.getMaxTextureSize();
    // A lowered limit makes 5000 too wide on any graphics card. The old limit returns before the
    // checks, so a failing one cannot leave it changed.
    g_graphics.setMaxTextureSize(4096);
    TexturePtr texture;
    // The error is logged by the constructor, so the texture has to be built inside the capture.
    const std::string out = stdoutOf([&] { texture = TexturePtr(new Texture(ImagePtr(new Image(Size(5000, 10))))); });
    g_graphics.setMaxTextureSize(previous);
    EXPECT_NE(out.find("ERROR: loading texture with size 5000x10 failed, the maximum size allowed by the graphics "
                       "card is 4096x4096,to prevent crashes the texture will be displayed as a blank texture"),
              std::string::npos)
        << out;
    // An invalid size is how the object shows that it holds no picture; construction itself does
    // not fail.
    EXPECT_FALSE(texture->getSize().isValid());

    g_graphics.setMaxTextureSize(4096);
    const TexturePtr target(new Texture(Size(5000, 10)));
    g_graphics.setMaxTextureSize(previous);
    EXPECT_EQ(target->getId(), 0u) << "a texture for drawing into gets no OpenGL texture";
}

TEST_F(TextureTest, SmoothingFollowsTheBilinearSetting)
{
    const TexturePtr texture(new Texture(ImagePtr(new Image(Size(4, 4)))));
    g_graphics.setBilinearFiltering(false);
    // With bilinear filtering off, a request for smoothing is ignored and not remembered as
    // granted.
    texture->setSmooth(true);
    EXPECT_FALSE(texture->isSmooth());
    g_graphics.setBilinearFiltering(true);
    texture->setSmooth(true);
    EXPECT_TRUE(texture->isSmooth());
    GLint filter = 0;
    // This reads the texture bound at the moment, so it relies on setSmooth leaving its texture
    // bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    g_graphics.setBilinearFiltering(false);
    texture->setSmooth(false);
    // Filtering is back on before the check, so the false answer cannot come from the setting; it
    // also leaves the setting on for later tests.
    g_graphics.setBilinearFiltering(true);
    EXPECT_FALSE(texture->isSmooth()) << "turning smoothing off always takes effect";

    texture->setRepeat(true);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(TextureTest, AnUpsideDownTextureMapsRowsFromTheBottom)
{
    // Both sides are powers of two, so storage equals picture size on every driver and the
    // expected coordinates are exact.
    const TexturePtr texture(new Texture(Size(8, 4)));
    texture->setUpsideDown(true);
    float u = 0, v = 0;
    texture->getTransformMatrix().map(0, 0, u, v);
    // Only v is flipped: row 0 maps to 1 and row 4 to 0, while u still runs from 0 to 1. OpenGL
    // puts the first row of a drawn-into texture at the bottom, which this mapping makes up for.
    EXPECT_FLOAT_EQ(v, 1.0f);
    texture->getTransformMatrix().map(8, 4, u, v);
    EXPECT_FLOAT_EQ(u, 1.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(TextureTest, AnAnimatedTextureShowsEachFrameForItsDelay)
{
    std::vector<ImagePtr> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(ImagePtr(new Image(Size(2, 2))));
    std::vector<int> delays{100, 100, 200};
    // The clock takes microseconds while the delays are milliseconds, hence the factor 1000.
    // Animation time begins at 1000 ms.
    g_clock.update(ticks_t(1000) * 1000);
    const AnimatedTexturePtr texture(new AnimatedTexture(Size(2, 2), frames, delays));
    ASSERT_EQ(texture->getFrameCount(), 3u);
    const unsigned ids[3] = {texture->getFrames()[0]->getId(), texture->getFrames()[1]->getId(),
                             texture->getFrames()[2]->getId()};
    EXPECT_EQ(texture->getId(), ids[0]);

    // Poll every 16 ms like the texture manager; note when each frame shows.
    std::vector<std::pair<int, std::size_t>> changes;
    for (int t = 0; t <= 480; t += 16) {
        g_clock.update((1000 + ticks_t(t)) * 1000);
        const std::size_t before = texture->getCurrentFrame();
        texture->updateAnimation();
        if (texture->getCurrentFrame() != before)
            changes.emplace_back(t, texture->getCurrentFrame());
        // getId must follow the current frame, since drawing code holds the animated texture and
        // not its frames.
        EXPECT_EQ(texture->getId(), ids[texture->getCurrentFrame()]);
    }
    ASSERT_GE(changes.size(), 3u);
    // A frame's delay counts from the poll that showed it, not from an ideal schedule. Frame 1 is
    // due at 100 and shows at 112; frame 2 is due at 112 + 100 = 212 and shows at 224; frame 0
    // returns at 224 + 200 = 424, seen at 432. A fixed schedule would give 112, 208 and 400.
    EXPECT_EQ(changes[0], std::make_pair(112, std::size_t(1)));
    EXPECT_EQ(changes[1], std::make_pair(224, std::size_t(2)));
    EXPECT_EQ(changes[2], std::make_pair(432, std::size_t(0)));
    g_clock.update(stdext::micros());
}

TEST_F(TextureManagerTest, TexturesAreCachedByPathAndReadWithTheImageExtension)
{
    writeImage("/pic.kfx", pngOf(4, 2, 200));
    // The path is asked for without its extension, and the cache and getFileName keep it in that
    // form.
    const TexturePtr texture = g_textures.getTexture("/pic");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), Size(4, 2));
    EXPECT_TRUE(texture->isSmooth());
    EXPECT_EQ(texture->getFileName(), "/pic");
    // Once cached the file is not read again.
    std::filesystem::remove(m_dir.file("pic.kfx"));
    // Compares pointers: a second request must give the same object, not an equal copy.
    EXPECT_EQ(g_textures.getTexture("/pic"), texture);
    EXPECT_EQ(g_textures.getCacheSize(), 1u);

    g_textures.clearCache();
    EXPECT_EQ(g_textures.getCacheSize(), 0u);
    EXPECT_EQ(texture->getSize(), Size(4, 2)) << "a texture held elsewhere lives on";
}

TEST_F(TextureManagerTest, AMissingFileIsReportedOnceAndGivesTheEmptyTexture)
{
    TexturePtr texture;
    const std::string first = stdoutOf([&] { texture = g_textures.getTexture("/missing"); });
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_EQ(first.rfind("ERROR: Unable to load texture '/missing': ", 0), 0u) << first;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getId(), 0u);
    EXPECT_EQ(texture, g_textures.getEmptyTexture());
    // The failure is remembered under its path, so a missing picture that is requested again and
    // again does not flood the log.
    const std::string second = stdoutOf([&] { EXPECT_EQ(g_textures.getTexture("/missing"), texture); });
    EXPECT_TRUE(second.empty()) << second;

    // Bytes that are no picture give no texture, say why, and nothing is cached.
    writeImage("/junk.kfx", "not a picture at all");
    // Counted after the missing file, so whatever that request stored is already included.
    const std::size_t cached = g_textures.getCacheSize();
    // Unlike a missing file, which gives the shared empty texture, an unreadable one gives a null
    // pointer. Callers have to be ready for both.
    const std::string junk = stdoutOf([] { EXPECT_FALSE(g_textures.getTexture("/junk")); });
    EXPECT_EQ(junk, "ERROR: Unable to load texture '/junk': not a PNG file\n");
    stdoutOf([] { EXPECT_FALSE(g_textures.getTexture("/junk")); });
    EXPECT_EQ(g_textures.getCacheSize(), cached);
}

TEST_F(TextureManagerTest, AnimatedFilesBecomeAnimatedTexturesAdvancedByThePoll)
{
    // Three frames of 100, 100 and 200 ms, written by Pillow.
    const std::string made = m_dir.file("anim.png");
    ASSERT_EQ(pngtest::run("/usr/bin/python3 -c \"from PIL import Image; "
                           "f=[Image.new('RGBA',(4,4),(c,0,0,255)) for c in (10,20,30)]; "
                           "f[0].save('" +
                           made + "', save_all=True, append_images=f[1:], duration=[100,100,200], loop=0)\""),
              0)
        << "Pillow (python3-pil) must be installed";
    std::ifstream in(made, std::ios::binary);
    // The animation is stored under the same extension as still pictures, so it is the content
    // that decides which kind of texture is made.
    writeImage("/anim.kfx", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

    g_clock.update(ticks_t(5000) * 1000);
    const TexturePtr texture = g_textures.getTexture("/anim");
    ASSERT_TRUE(texture);
    ASSERT_TRUE(texture->isAnimatedTexture());
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 1u);
    // The cast is valid only because the ASSERT above has confirmed the type.
    const auto* animated = static_cast<const AnimatedTexture*>(texture.get());
    ASSERT_EQ(animated->getFrameCount(), 3u);
    EXPECT_EQ(animated->getFramesDelay(), (std::vector<int>{100, 100, 200}));

    g_clock.update(ticks_t(5008) * 1000);
    // 8 ms after loading the first frame stays. The poll at 5100 is exactly 100 ms after loading,
    // so reaching the delay is enough, and the early poll must not have restarted the count.
    g_textures.poll();
    EXPECT_EQ(animated->getCurrentFrame(), 0u);
    g_clock.update(ticks_t(5100) * 1000);
    g_textures.poll();
    EXPECT_EQ(animated->getCurrentFrame(), 1u);
    g_clock.update(stdext::micros());
}

TEST_F(TextureManagerTest, LiveReloadPicksUpAChangedFile)
{
    writeImage("/live.kfx", pngOf(2, 2, 10));
    // This pointer is kept through the reload: the new picture has to appear in the same object,
    // so holders need not ask for it again.
    const TexturePtr texture = g_textures.getTexture("/live");
    ASSERT_TRUE(texture);
    g_textures.liveReload();
    EXPECT_TRUE(g_textures.isLiveReloading());

    // The file system's clock is coarser than the load time's, so the
    // rewrite is dated a moment later explicitly.
    writeImage("/live.kfx", pngOf(3, 1, 250));
    std::filesystem::last_write_time(m_dir.file("live.kfx"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    const ticks_t start = stdext::millis();
    // The reload arrives through the dispatcher, so each turn advances the clock and polls. The
    // changed size, 2x2 to 3x1, signals success, and the 3000 ms limit turns a reload that never
    // comes into a failed check instead of a hang.
    while (texture->getSize() != Size(3, 1) && stdext::millis() - start < 3000) {
        g_clock.update(stdext::micros());
        g_dispatcher.poll();
        stdext::millisleep(5);
    }
    EXPECT_EQ(texture->getSize(), Size(3, 1));

    // Drawing it shows the new picture.
    resetTarget();
    g_painter->setAlphaWriting(true);
    g_painter->drawTexture(Rect(0, 0, 3, 1), texture);
    // Red 250 comes from the second file; the first had 10. This shows that the pixels were
    // uploaded again and not just the size updated.
    EXPECT_TRUE(near(pixelAt(1, 0), {250, 255, 255, 255})) << toString(pixelAt(1, 0));
    // Live reload was switched on in the global manager, so the manager is shut down and started
    // afresh before other tests use it.
    g_textures.terminate();
    g_textures.init();
}

} // namespace
