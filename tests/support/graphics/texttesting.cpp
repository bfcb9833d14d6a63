/*
 * Gives font, text and particle tests their surroundings: the base fixture comes up first, then
 * the resource manager is started with the test's own folder as write directory, and fonts are
 * written there as files. Results are read back from the shared target, as a Target object holds
 * no pixels itself. The state sits in global managers, so teardown empties those before the base
 * fixture's own teardown runs.
 */
#include "support/graphics/texttesting.h"
#include "support/graphics/graphicstesting.h"

#include <support/capture.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/platform/platformwindow.h>

#include <framework/graphics/opengl.h>

#include <cstdlib>
#include <fstream>

namespace texttesting {

int glyphWidth(int glyph)
{
    if (glyph >= 'a' && glyph <= 'z')
        return 5;
    if (glyph >= 'A' && glyph <= 'Z')
        return 7;
    return 4;
}

void GraphicsTest::SetUpTestSuite()
{
    // Machines outlive the resource manager's restarts; one set serves the suite.
    g_resources.addBuildMachines();
}

void GraphicsTest::TearDownTestSuite()
{
    if (g_painter) {
        g_particles.terminate();
        g_fonts.clearFonts();
        // The window and its context stay for the next suite: the driver
        // keeps a little memory for good each time a context is made again.
    }
}

void GraphicsTest::SetUp()
{
    GraphicsFixture::SetUp();
    // A skip or fatal failure in the base returns only from the base's SetUp, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(g_resources.init(nullptr));
    ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
}

void GraphicsTest::TearDown()
{
    // Without a painter none of the steps below runs, the base's TearDown included.
    if (!g_painter)
        return;
    g_particles.terminate();
    g_fonts.clearFonts();
    g_textures.clearCache();
    g_resources.terminate();
    GraphicsFixture::TearDown();
}

void GraphicsTest::writeData(const std::string& path, const std::string& bytes)
{
    const std::size_t slash = path.find_last_of('/');
    // A path such as "/dejavu.ttf" has its only slash at 0 and needs no folder; "/fonts/grid.kfx"
    // makes "/fonts" first.
    if (slash != std::string::npos && slash > 0)
        g_resources.makeDir(path.substr(0, slash));
    ASSERT_TRUE(g_resources.writeCipheredFileContents(path, bytes)) << path;
}

std::string GraphicsTest::gridFontPng()
{
    const int columns = 16;
    const int rows = (256 - 32) / columns;
    Image image(Size(columns * CellSize, rows * CellSize));
    for (int glyph = 32; glyph < 256; ++glyph) {
        if (glyph == BlankGlyph || glyph == 32)
            continue;
        // Glyph 'A' is 65, so k is 33: column 1, row 2, its corner at (16, 32), white over x 16 to
        // 22 and y 32 to 43.
        const int k = glyph - 32;
        const int left = (k % columns) * CellSize, top = (k / columns) * CellSize;
        for (int y = top; y < top + GlyphHeight; ++y)
            for (int x = left; x < left + glyphWidth(glyph); ++x) {
                uint8* p = image.getPixelData() + (std::size_t(y) * image.getWidth() + x) * 4;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    }
    TempDir scratch;
    const std::string file = scratch.file("grid.png");
    image.savePNG(file);
    return fileContents(file);
}

// The texture stays "grid" whatever the name, so fonts of several names share one picture.
void GraphicsTest::writeGridFont(const std::string& extraLines, const std::string& name)
{
    writeData("/fonts/grid.kfx", gridFontPng());
    writeData("/fonts/" + name + ".kkx",
              "Font\n  name: " + name + "\n  texture: grid\n  glyph-size: 16 16\n  height: 12\n" + extraLines);
}

std::string GraphicsTest::writeDejaVu(const std::string& folder)
{
    const std::string font = fileContents("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_FALSE(font.empty()) << "fonts-dejavu-core is not installed";
    writeData("/" + folder + "dejavu.ttf", font);
    writeData("/" + folder + "dejavu.ttffont", "Font\n  name: dejavu\n");
    return "/" + folder + "dejavu.ttffont";
}

// Clearing acts on the shared target, so making a second Target wipes what was drawn under the
// first.
Target::Target(int width, int height)
{
    EXPECT_LE(width, graphicstesting::TargetWidth);
    EXPECT_LE(height, graphicstesting::TargetHeight);
    graphicstesting::resetTarget(Color::black);
}

std::array<uint8, 4> Target::pixel(int x, int y) const
{
    const graphicstesting::Rgba rgba = graphicstesting::pixelAt(x, y);
    return {uint8(rgba[0]), uint8(rgba[1]), uint8(rgba[2]), uint8(rgba[3])};
}

} // namespace texttesting
