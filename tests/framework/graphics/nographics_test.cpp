// Fonts, textures and particles in a process that never opens graphics, as
// tools and the fuzz targets use them: pictures load as textures of their
// size with nothing uploaded, TrueType glyphs are laid out without an atlas
// texture, and a particle type's texture builds no mipmaps.
#include "support/graphics/texttesting.h"

#include <support/capture.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particletype.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <gtest/gtest.h>

using namespace texttesting;

namespace {

// The text tests' data writers without their window and graphics.
class NoGraphics : public GraphicsTest
{
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    void SetUp() override
    {
        // ctest runs each test in a process of its own; a whole-program run
        // has opened graphics for the suites before.
        if (g_graphics.isOk())
            GTEST_SKIP() << "graphics are open in this process";
        ASSERT_TRUE(g_resources.init(nullptr));
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
        stdoutOf([] { g_resources.addBuildMachines(); });
        g_textures.init();
    }
    void TearDown() override
    {
        g_particles.terminate();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
    }
};

TEST_F(NoGraphics, BitmapFontsLoadTheirPictureAsItsSize)
{
    writeGridFont();
    const TexturePtr picture = g_textures.getTexture("/fonts/grid");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getSize(), Size(16 * CellSize, 14 * CellSize));
    EXPECT_EQ(picture->getId(), 0u);

    ASSERT_TRUE(g_fonts.importFont("/fonts/grid"));
    EXPECT_EQ(g_fonts.getFont("grid")->calculateTextRectSize("ab").width(), 2 * glyphWidth('a'));
}

TEST_F(NoGraphics, TrueTypeGlyphsAreLaidOutWithoutAnAtlas)
{
    ASSERT_TRUE(g_fonts.importTTFFont(writeDejaVu()));
    const TtfFontPtr font = g_fonts.getTtfFont("dejavu");
    ASSERT_TRUE(font && font->isLoaded());
    ASSERT_TRUE(font->getGlyphSet(12));
    EXPECT_FALSE(font->getTexture(12));
    EXPECT_GT(font->calculateTextRectSize("Kestrune", 12).width(), 0);
}

TEST_F(NoGraphics, ParticleTexturesBuildNoMipmaps)
{
    writeData("/spark.kfx", gridFontPng());
    writeData("/sparks.kbx", "Particle\n  name: spark\n  texture: /spark\n");
    ASSERT_TRUE(g_particles.importParticle("/sparks"));
    ASSERT_TRUE(g_particles.getParticleType("spark"));
    EXPECT_FALSE(g_textures.getTexture("/spark")->buildHardwareMipmaps());
}

} // namespace
