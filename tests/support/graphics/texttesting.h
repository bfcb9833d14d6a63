#pragma once

#include "support/graphics/graphicstesting.h"

#include <support/tempdir.h>

#include <framework/stdext/types.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

// What the font, text and particle tests share: the graphics tests' window
// and graphics layer (graphicstesting.h), a data folder of the test's own
// mounted as the resource manager's write directory, and the grid font and
// DejaVu Sans written into it.
namespace texttesting {

// The grid font the tests draw with: 16 x 16 cells from glyph 32, 16 to a
// row, glyphs 12 pixels high, each glyph opaque white over its width.
constexpr int CellSize = 16;
constexpr int GlyphHeight = 12;
// Lower-case letters are 5 wide, capitals 7, others 4; glyph 200 is blank.
int glyphWidth(int glyph);
constexpr int BlankGlyph = 200;

class GraphicsTest : public graphicstesting::GraphicsFixture<>
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes a data file (enciphered, as the build stores them) at a rooted path.
    static void writeData(const std::string& path, const std::string& bytes);
    // The grid picture as PNG bytes.
    static std::string gridFontPng();
    // Writes "/fonts/grid.kkx" with the picture and the extra description lines.
    static void writeGridFont(const std::string& extraLines = "", const std::string& name = "grid");
    // Debian's DejaVu Sans as "/fonts/<folder>dejavu.ttf" with its description.
    static std::string writeDejaVu(const std::string& folder = "");

    TempDir m_tmp;
};

// The shared graphics tests' target (graphicstesting.h), cleared to black
// with g_painter reset; the size is what the test needs of it, at most that
// target's.
class Target
{
public:
    Target(int width, int height);

    std::array<uint8, 4> pixel(int x, int y) const;
    // Whether the pixel is more than half lit. The painter leaves the
    // target's alpha alone, so coverage shows in the colour.
    bool covered(int x, int y) const { return pixel(x, y)[0] > 127; }
};

} // namespace texttesting
