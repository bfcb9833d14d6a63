#include "support/graphics/texttesting.h"

#include <support/capture.h>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>

#include <vector>

using namespace texttesting;

namespace {

class BitmapFontTest : public GraphicsTest
{
protected:
    BitmapFontPtr importGrid(const std::string& extraLines = "")
    {
        writeGridFont(extraLines);
        EXPECT_TRUE(g_fonts.importFont("/fonts/grid"));
        return g_fonts.getFont("grid");
    }
};

TEST_F(BitmapFontTest, LoadsTheDescriptionAndMeasuresEachGlyph)
{
    const BitmapFontPtr font = importGrid();
    ASSERT_TRUE(font->getTexture());
    EXPECT_EQ(font->getTexture()->getSize(), Size(256, 224));
    EXPECT_EQ(font->getGlyphHeight(), GlyphHeight);
    EXPECT_EQ(font->getFirstGlyph(), 32);
    EXPECT_EQ(font->getGlyphSpacing(), Size(0, 0));

    const auto& sizes = font->getGlyphsSize();
    EXPECT_EQ(sizes['a'], Size(5, 12));
    EXPECT_EQ(sizes['Q'], Size(7, 12));
    EXPECT_EQ(sizes['!'], Size(4, 12));
    // A fully transparent cell keeps the whole cell.
    EXPECT_EQ(sizes[BlankGlyph], Size(16, 12));
    // The space takes the cell width by default; the fixed entries.
    EXPECT_EQ(sizes[32].width(), 16);
    EXPECT_EQ(sizes[160].width(), 16);
    EXPECT_EQ(sizes[127].width(), 1);
    EXPECT_EQ(sizes[10], Size(1, 12));

    // 'a' is the 65th glyph after 32: column 1 of row 4.
    EXPECT_EQ(font->getGlyphsTextureCoords()['a'], Rect(Point(16, 64), Point(20, 75)));
    EXPECT_EQ(font->getGlyphsTextureCoords()[32], Rect(Point(0, 0), Point(15, 11)));

    const std::vector<Size> glyphSizes = g_fonts.getGlyphSizes("grid");
    ASSERT_EQ(glyphSizes.size(), 257u);
    EXPECT_EQ(glyphSizes['a'], Size(5, 12));
    EXPECT_EQ(glyphSizes[256], Size(0, 0));
}

TEST_F(BitmapFontTest, DescriptionValuesAndTheManagersChoices)
{
    const BitmapFontPtr font =
        importGrid("  spacing: 1 2\n  space-width: 3\n  y-offset: 2\n  fixed-glyph-width: 6\n  default: true\n");
    EXPECT_EQ(font->getGlyphsSize()['a'], Size(6, 12));
    EXPECT_EQ(font->getGlyphsSize()[32].width(), 3);
    EXPECT_EQ(font->getYOffset(), 2);
    EXPECT_EQ(g_fonts.getDefaultFontName(), "grid");
    EXPECT_TRUE(g_fonts.fontExists("grid"));
    // Text width of "ab": 6 + 1 + 6.
    EXPECT_EQ(g_fonts.getTextWidth("grid", "ab"), 13);

    // A smaller variant that is not registered yet is imported by file name.
    writeData("/fonts/big.kkx", "Font\n  name: big\n  texture: grid\n  glyph-size: 16 16\n  height: 12\n"
                                "  smaller: /fonts/small\n  smaller-by: 3\n");
    writeData("/fonts/small.kkx", "Font\n  name: /fonts/small\n  texture: grid\n  glyph-size: 16 16\n  height: 10\n");
    ASSERT_TRUE(g_fonts.importFont("/fonts/big"));
    const BitmapFontPtr big = g_fonts.getFont("big");
    ASSERT_TRUE(big->getSmallerFont());
    EXPECT_EQ(big->getSmallerFont()->getGlyphHeight(), 10);
    EXPECT_EQ(big->getSmallerBy(), 3);
    // Not marked default, so the default stays.
    EXPECT_EQ(g_fonts.getDefaultFontName(), "grid");
}

// Smaller fonts are followed by file name until one is registered; two that
// name each other would import each other for ever.
TEST_F(BitmapFontTest, SmallerFontsThatNameEachOtherAreALoggedLoop)
{
    writeGridFont();
    const std::string lines = "  texture: grid\n  glyph-size: 16 16\n  height: 12\n";
    writeData("/fonts/first.kkx", "Font\n  name: First\n" + lines + "  smaller: /fonts/second\n");
    writeData("/fonts/second.kkx", "Font\n  name: Second\n" + lines + "  smaller: /fonts/first\n");
    bool imported = false;
    const std::string out = stdoutOf([&] { imported = g_fonts.importFont("/fonts/first"); });
    EXPECT_TRUE(imported);
    EXPECT_NE(out.find("The smaller font of '/fonts/second.kkx' leads back to '/fonts/first.kkx'"), std::string::npos)
        << out;
    EXPECT_TRUE(g_fonts.fontExists("First"));
    EXPECT_TRUE(g_fonts.fontExists("Second"));
    // The chain is over: importing again follows it again rather than refusing.
    stdoutOf([&] { imported = g_fonts.importFont("/fonts/second"); });
    EXPECT_TRUE(imported);
}

TEST_F(BitmapFontTest, MissingFontsFallBackToTheDefault)
{
    importGrid();
    writeDejaVu();
    ASSERT_TRUE(g_fonts.importTTFFont("/dejavu"));
    std::string out = stdoutOf([] { EXPECT_EQ(g_fonts.getFont("nope"), g_fonts.getDefaultFont()); });
    EXPECT_NE(out.find("Bitmap Font 'nope' not found"), std::string::npos) << out;
    EXPECT_FALSE(g_fonts.fontExists("dejavu"));
    out = stdoutOf([] { EXPECT_FALSE(g_fonts.getTtfFont("grid")); });
    EXPECT_NE(out.find("True Type Font 'grid' not found"), std::string::npos) << out;
    // An unknown name leaves the default in place after the report.
    const std::string before = g_fonts.getDefaultFontName();
    stdoutOf([] { g_fonts.setDefaultFont("nope"); });
    EXPECT_EQ(g_fonts.getDefaultFontName(), before);
}

// Values that would divide by zero or index the glyph tables below 0 fail
// the import instead.
TEST_F(BitmapFontTest, BadDescriptionValuesFailTheImport)
{
    writeData("/fonts/grid.kfx", gridFontPng());
    const struct
    {
        const char* lines;
        const char* reason;
    } cases[] = {
        {"  glyph-size: 0 16\n  height: 12\n", "invalid glyph size"},
        {"  glyph-size: 16 -2\n  height: 12\n", "invalid glyph size"},
        {"  glyph-size: 16 16\n  height: 12\n  first-glyph: 256\n", "invalid first glyph 256"},
        {"  glyph-size: 16 16\n  height: 12\n  first-glyph: -1\n", "invalid first glyph -1"},
        {"  glyph-size: 300 16\n  height: 12\n", "holds no glyph column"},
        {"  glyph-size: 16 2000000000\n  height: 12\n", "holds no glyph row"},
        {"  glyph-size: 16 16\n", "height"},
    };
    for (const auto& c : cases) {
        writeData("/fonts/bad.kkx", std::string("Font\n  name: bad\n  texture: grid\n") + c.lines);
        bool imported = true;
        const std::string out = stdoutOf([&] { imported = g_fonts.importFont("/fonts/bad"); });
        EXPECT_FALSE(imported) << c.lines;
        EXPECT_NE(out.find("Unable to load font from file '/fonts/bad': "), std::string::npos) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        EXPECT_FALSE(g_fonts.fontExists("bad"));
    }
    // A grid that does not match the picture is only a warning.
    writeData("/fonts/odd.kkx", "Font\n  name: odd\n  texture: grid\n  glyph-size: 16 16\n  height: 12\n"
                                "  first-glyph: 0\n");
    bool imported = false;
    const std::string out = stdoutOf([&] { imported = g_fonts.importFont("/fonts/odd"); });
    EXPECT_TRUE(imported);
    EXPECT_NE(out.find("WARNING: font 'odd' have wrong size"), std::string::npos) << out;
}

TEST_F(BitmapFontTest, GlyphPositionsPerAlignment)
{
    // Glyphs 5 wide with one pixel of spacing; lines 12 high plus 2.
    const BitmapFontPtr font = importGrid("  spacing: 1 2\n");
    const struct
    {
        std::string text;
        Fw::AlignmentFlag align;
        std::vector<Point> positions;
        Size box;
    } cases[] = {
        // No spacing after the last glyph of a line: both lines are 11 wide.
        {"ab\ncd", Fw::AlignRight, {{0, 0}, {6, 0}, {0, 14}, {0, 14}, {6, 14}}, {11, 26}},
        {"a\nabc", Fw::AlignRight, {{12, 0}, {0, 14}, {0, 14}, {6, 14}, {12, 14}}, {17, 26}},
        {"a\nabc", Fw::AlignHorizontalCenter, {{6, 0}, {0, 14}, {0, 14}, {6, 14}, {12, 14}}, {17, 26}},
        {"a\nabc", Fw::AlignTopLeft, {{0, 0}, {0, 14}, {0, 14}, {6, 14}, {12, 14}}, {17, 26}},
        // Control bytes other than the new line neither draw nor advance.
        {"a\tb", Fw::AlignTopLeft, {{0, 0}, {6, 0}, {6, 0}}, {11, 12}},
        {"", Fw::AlignTopLeft, {}, {0, 12}},
    };
    for (const auto& c : cases) {
        Size box;
        const std::vector<Point>& positions = font->calculateGlyphsPositions(c.text, c.align, &box);
        ASSERT_GE(positions.size(), c.positions.size()) << c.text;
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(positions[i], c.positions[i]) << c.text << " byte " << i;
        EXPECT_EQ(box, c.box) << c.text;
    }
}

TEST_F(BitmapFontTest, SpacerWithoutSpacing)
{
    const BitmapFontPtr font = importGrid("  spacing: 1 0\n  spacer-no-spacing: true\n");
    Size box;
    const std::vector<Point>& positions = font->calculateGlyphsPositions("a\x7f"
                                                                         "b",
                                                                         Fw::AlignTopLeft, &box);
    EXPECT_EQ(positions[1], Point(6, 0));
    EXPECT_EQ(positions[2], Point(7, 0));
    EXPECT_EQ(box.width(), 12);
}

// Rectangles of "ab" (5 + 1 + 5 = 11 wide, 12 high) in a screen rectangle:
// alignment and cuts at every edge.
TEST_F(BitmapFontTest, AlignmentAndClipping)
{
    const BitmapFontPtr font = importGrid("  spacing: 1 0\n");
    const Rect aSource(Point(16, 64), Point(20, 75));
    const Rect bSource(Point(32, 64), Point(36, 75));
    const struct
    {
        const char* what;
        Rect screen;
        Fw::AlignmentFlag align;
        Rect aDest, aSrc, bDest, bSrc;
    } cases[] = {
        {"top left", Rect(10, 20, 100, 50), Fw::AlignTopLeft, Rect(10, 20, 5, 12), aSource, Rect(16, 20, 5, 12),
         bSource},
        {"bottom right", Rect(10, 20, 100, 50), Fw::AlignBottomRight, Rect(99, 58, 5, 12), aSource,
         Rect(105, 58, 5, 12), bSource},
        // (100 - 11) / 2 = 44 and (50 - 12) / 2 = 19.
        {"centre", Rect(10, 20, 100, 50), Fw::AlignCenter, Rect(54, 39, 5, 12), aSource, Rect(60, 39, 5, 12), bSource},
        // Right-aligned in 9 pixels: the box starts 2 left of the rectangle,
        // so the first glyph loses its two left columns.
        {"cut left", Rect(0, 0, 9, 12), Fw::AlignTopRight, Rect(0, 0, 3, 12), Rect(Point(18, 64), Point(20, 75)),
         Rect(4, 0, 5, 12), bSource},
        // Only 8 rows: both lose their bottom 4.
        {"cut bottom", Rect(0, 0, 40, 8), Fw::AlignTopLeft, Rect(0, 0, 5, 8), Rect(Point(16, 64), Point(20, 71)),
         Rect(6, 0, 5, 8), Rect(Point(32, 64), Point(36, 71))},
        // 8 wide: the second glyph loses its right 3 columns.
        {"cut right", Rect(0, 0, 9, 12), Fw::AlignTopLeft, Rect(0, 0, 5, 12), aSource, Rect(6, 0, 3, 12),
         Rect(Point(32, 64), Point(34, 75))},
        // The second glyph lies wholly past the right edge.
        {"outside", Rect(0, 0, 6, 12), Fw::AlignTopLeft, Rect(0, 0, 5, 12), aSource, Rect(), Rect()},
    };
    for (const auto& c : cases) {
        std::vector<Rect> dest, src;
        font->fillTextCoords(dest, src, "ab", c.screen, c.align);
        ASSERT_EQ(dest.size(), 2u) << c.what;
        EXPECT_EQ(dest[0], c.aDest) << c.what;
        EXPECT_EQ(src[0], c.aSrc) << c.what;
        EXPECT_EQ(dest[1], c.bDest) << c.what;
        EXPECT_EQ(src[1], c.bSrc) << c.what;
    }

    // Nothing in an invalid rectangle; null entries for bytes that draw nothing.
    std::vector<Rect> dest, src;
    font->fillTextCoords(dest, src, "a\nb", Rect(), Fw::AlignTopLeft);
    EXPECT_EQ(dest, std::vector<Rect>(3));
    font->fillTextCoords(dest, src, "a\nb", Rect(0, 0, 50, 50), Fw::AlignTopLeft);
    EXPECT_TRUE(dest[1].isNull());
    EXPECT_EQ(dest[2], Rect(0, 12, 5, 12));
}

TEST_F(BitmapFontTest, DrawCoordsApplyScaleAndExtraWidth)
{
    const BitmapFontPtr font = importGrid("  glyph-extra-width: -1 2\n");
    CoordsBuffer buffer;
    font->calculateDrawTextCoords(buffer, "a", Rect(0, 0, 100, 100), Fw::AlignTopLeft);
    // Two triangles; the quad spans x -1 + 0 .. 4 + 2 + 1 after the cut at 0.
    ASSERT_EQ(buffer.getVertexCount(), 6);
    ASSERT_EQ(buffer.getTextureCoordCount(), 6);
    const float* v = buffer.getVertexArray();
    const float* t = buffer.getTextureCoordArray();
    EXPECT_FLOAT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[2], 7);
    EXPECT_FLOAT_EQ(t[0], 16);
    EXPECT_FLOAT_EQ(t[2], 23);

    buffer.clear();
    font->setScale(2, 2);
    font->calculateDrawTextCoords(buffer, "a", Rect(0, 0, 100, 100), Fw::AlignTopLeft);
    font->resetScale();
    v = buffer.getVertexArray();
    EXPECT_FLOAT_EQ(v[2], 12); // 10 wide, plus 2 on the right
    EXPECT_FLOAT_EQ(v[5], 24); // 24 high

    // The never-loaded default font has no texture and gives nothing.
    buffer.clear();
    g_fonts.clearFonts();
    g_fonts.getDefaultFont()->calculateDrawTextCoords(buffer, "a", Rect(0, 0, 100, 100), Fw::AlignTopLeft);
    EXPECT_EQ(buffer.getVertexCount(), 0);
}

TEST_F(BitmapFontTest, WrapsWordsAndBreaksThoseThatCannotFit)
{
    // Letters 5 wide, space 16, no spacing; "-" is 4 wide.
    const BitmapFontPtr font = importGrid();
    const struct
    {
        const char* text;
        int width;
        const char* wrapped;
    } cases[] = {
        {"aaa bbb", 46, "aaa bbb"}, // exactly the maximum fits
        {"aaa bbb", 45, "aaa\nbbb"},
        {"aaa bbb ccc", 40, "aaa\nbbb\nccc"},
        {"abcdefgh", 20, "abc-\ndef-\ngh"},
        // Narrower than a letter and "-": the first piece is "-" alone.
        {"abc", 6, "-\na-\nb-\nc"},
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font->wrapText(c.text, c.width), c.wrapped) << c.text << " in " << c.width;
        EXPECT_EQ(g_fonts.wrapText("grid", c.text, c.width), c.wrapped);
    }
}

TEST_F(BitmapFontTest, DrawnGlyphsAppearInThePixels)
{
    const BitmapFontPtr font = importGrid("  spacing: 2 0\n");
    Target target(128, 64);
    // "Ab": A covers x 10..16, b x 19..23, both y 20..31.
    font->drawText("Ab", Rect(10, 20, 100, 40), Fw::AlignTopLeft);
    const struct
    {
        int x, y;
        bool covered;
    } probes[] = {{10, 20, true}, {16, 31, true},  {13, 25, true}, {17, 25, false}, {18, 25, false}, {19, 25, true},
                  {23, 20, true}, {24, 25, false}, {9, 25, false}, {13, 19, false}, {13, 32, false}};
    for (const auto& p : probes)
        EXPECT_EQ(target.covered(p.x, p.y), p.covered) << p.x << "," << p.y;
    EXPECT_EQ(target.pixel(13, 25)[0], 255);
}

} // namespace
