#include "support/graphics/texttesting.h"

#include <support/capture.h>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/textlayout.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/string.h>

#include <vector>

using namespace texttesting;

namespace {

class TtfFontTest : public GraphicsTest
{
protected:
    TtfFontPtr importDejaVu(const std::string& folder = "")
    {
        const std::string file = writeDejaVu(folder);
        EXPECT_TRUE(g_fonts.importTTFFont(file));
        return g_fonts.getTtfFont("dejavu");
    }

    // Draws the rectangles of the text with the size's atlas.
    static void draw(const TtfFontPtr& font, const std::vector<Rect>& dest, const std::vector<Rect>& src, int size)
    {
        CoordsBuffer buffer;
        for (std::size_t i = 0; i < dest.size(); ++i)
            if (dest[i].isValid())
                textlayout::addGlyphQuad(buffer, dest[i], src[i]);
        g_painter->drawTextureCoords(buffer, font->getTexture(size));
    }

    static int coveredIn(const Target& target, const Rect& rect)
    {
        int covered = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                covered += target.covered(x, y);
        return covered;
    }
};

TEST(TtfAtlas, SizeIsTheFirstPowerOfTwoAtLeastAsWideAsHigh)
{
    const struct
    {
        long long total;
        int widest, tallest;
        int result, width, height;
    } cases[] = {
        // 128 wide needs 19 rows (304 -> 512, taller than wide); 256 needs 9 (144 -> 256).
        {2000, 20, 16, 0, 256, 256},
        {10, 5, 5, 0, 16, 16},
        {0, 0, 0, -1, 0, 0},
        {1, 8193, 10, -1, 0, 0},
        // Too much for 8192 x 8192.
        {1000000000LL, 100, 100, -1, 0, 0},
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(TtfFont::calculateAtlasSize(c.total, c.widest, c.tallest, width, height), c.result) << c.total;
        if (c.result == 0) {
            EXPECT_EQ(width, c.width) << c.total;
            EXPECT_EQ(height, c.height) << c.total;
        }
    }
}

TEST(TtfFontPath, NamesTheFontFileOfTheDescription)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/fonts/dejavu.ttffont", "/fonts/dejavu.ttf"},
        // Folder names that hold "ttf" stay whole.
        {"/ttfonts/dejavu.ttffont", "/ttfonts/dejavu.ttf"},
        {"/my.ttf.dir/sans.ttffont", "/my.ttf.dir/sans.ttf"},
        {"/fonts/sans.ttf", "/fonts/sans.ttf"},
    };
    for (const auto& [description, font] : cases)
        EXPECT_EQ(FontManager::ttfFontFilePath(description), font);
}

TEST_F(TtfFontTest, LoadsDejaVuIntoOneAtlasPerSize)
{
    const TtfFontPtr font = importDejaVu("ttfonts/");
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->isLoaded());
    const GlyphSet* twelve = font->getGlyphSet(12);
    ASSERT_TRUE(twelve);
    ASSERT_TRUE(twelve->texture);
    EXPECT_NE(twelve->texture->getId(), 0u);
    const Size atlas = twelve->texture->getSize();
    EXPECT_GE(atlas.width(), atlas.height());
    EXPECT_LE(atlas.width(), TtfFont::MaxAtlasSide);
    // Every glyph lies inside the atlas.
    for (const TtfGlyph& glyph : twelve->glyphs) {
        if (glyph.atlasRect.isValid()) {
            ASSERT_TRUE(Rect(0, 0, atlas.width(), atlas.height()).contains(glyph.atlasRect)) << glyph.code;
        }
    }
    EXPECT_GT(twelve->glyphs['H'].size.width(), 4);
    EXPECT_GT(twelve->glyphs['H'].advance, 6);

    // Asking for a size twice rasterises it once.
    font->loadGlyphs(20);
    const TexturePtr twenty = font->getTexture(20);
    ASSERT_TRUE(twenty);
    font->loadGlyphs(20);
    EXPECT_EQ(font->getTexture(20), twenty);
    EXPECT_FALSE(font->getGlyphSet(13));
}

TEST_F(TtfFontTest, PngRenamedAsAFontGivesFreeTypesError)
{
    writeData("/fonts/fake.ttf", gridFontPng());
    writeData("/fonts/fake.ttffont", "Font\n  name: fake\n");
    bool imported = false;
    const std::string out = stdoutOf([&] { imported = g_fonts.importTTFFont("/fonts/fake"); });
    EXPECT_NE(out.find("ERROR: Unable to load font from file: /fonts/fake.ttf wrong format"), std::string::npos) << out;
    // The font stays registered without a face, and lays nothing out.
    EXPECT_TRUE(imported);
    const TtfFontPtr font = g_fonts.getTtfFont("fake");
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->isLoaded());
    Size box;
    font->calculateGlyphsPositions("abc", 12, Fw::AlignTopLeft, &box);
    EXPECT_EQ(box, Size(0, 12));
    std::vector<Rect> dest, src;
    font->calculateDrawTextCoords(dest, src, "abc", Rect(0, 0, 100, 100), 12);
    EXPECT_EQ(dest, std::vector<Rect>(3));

    // A missing description and a bad size under "glyph-spacing" fail the import.
    std::string failed = stdoutOf([&] { imported = g_fonts.importTTFFont("/fonts/none"); });
    EXPECT_FALSE(imported);
    EXPECT_NE(failed.find("Unable to load font from file '/fonts/none': "), std::string::npos) << failed;
    writeDejaVu();
    writeData("/dejavu.ttffont", "Font\n  name: dejavu\n  glyph-spacing\n    big\n      a: 1\n");
    failed = stdoutOf([&] { imported = g_fonts.importTTFFont("/dejavu"); });
    EXPECT_FALSE(imported);
    EXPECT_NE(failed.find("Unable to load font from file '/dejavu': "), std::string::npos) << failed;
}

TEST_F(TtfFontTest, LaysUtf8AndLatin1TextOutByCharacter)
{
    const TtfFontPtr font = importDejaVu();
    ASSERT_TRUE(font && font->isLoaded());
    const GlyphSet& glyphs = *font->getGlyphSet(12);
    const struct
    {
        const char* what;
        std::string text;
        std::vector<int> slots; // byte indexes that get a rectangle
    } cases[] = {
        // A two-byte sequence is one character, stored at its second byte.
        {"utf-8", "H\xc3\xa9", {0, 2}},
        // Program text is Latin-1: a lead byte with nothing after it, or
        // with no continuation byte after it, is a character of its own.
        {"latin-1 at the end", "Jos\xe9", {0, 1, 2, 3}},
        {"latin-1 inside", "\xe9t\xe9", {0, 1, 2}},
        {"three-byte lead at the end", "a\xe2", {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Rect> dest, src;
        font->calculateDrawTextCoords(dest, src, c.text, Rect(0, 0, 200, 50), 12);
        ASSERT_EQ(dest.size(), c.text.size()) << c.what;
        std::vector<int> slots;
        for (std::size_t i = 0; i < dest.size(); ++i)
            if (dest[i].isValid())
                slots.push_back(int(i));
        EXPECT_EQ(slots, c.slots) << c.what;
    }

    // é from both encodings is glyph 233.
    std::vector<Rect> dest, src;
    font->calculateDrawTextCoords(dest, src, "H\xc3\xa9", Rect(0, 0, 200, 50), 12);
    EXPECT_EQ(src[2], glyphs.glyphs[233].atlasRect);
    font->calculateDrawTextCoords(dest, src, "Jos\xe9", Rect(0, 0, 200, 50), 12);
    EXPECT_EQ(src[3], glyphs.glyphs[233].atlasRect);

    // Positions advance by advance + bearing; new lines add size + 2.
    Size box;
    const std::vector<Point>& positions = font->calculateGlyphsPositions("H\nH", 12, Fw::AlignTopLeft, &box);
    const TtfGlyph& h = glyphs.glyphs['H'];
    EXPECT_EQ(positions[0].x, 0);
    EXPECT_EQ(positions[2].x, 0);
    EXPECT_EQ(positions[2].y - positions[0].y, 14);
    EXPECT_EQ(box.width(), int(h.advance));
    EXPECT_EQ(box.height(), int(14 + 12 + glyphs.glyphs['y'].descent));
}

TEST_F(TtfFontTest, GlyphSpacingAdjustsThePen)
{
    writeDejaVu();
    writeData("/dejavu.ttffont", "Font\n  name: dejavu\n  glyph-spacing\n    12\n      H: 3.5\n      \xc3\xa9: -1\n");
    ASSERT_TRUE(g_fonts.importTTFFont("/dejavu"));
    const TtfFontPtr font = g_fonts.getTtfFont("dejavu");
    EXPECT_FLOAT_EQ(font->getGlyphSpacingAdjustment(12, 'H'), 3.5f);
    EXPECT_FLOAT_EQ(font->getGlyphSpacingAdjustment(12, 233), -1.0f);
    EXPECT_FLOAT_EQ(font->getGlyphSpacingAdjustment(13, 'H'), 0.0f);
    const TtfGlyph& h = font->getGlyphSet(12)->glyphs['H'];
    const std::vector<Point>& positions = font->calculateGlyphsPositions("HH", 12);
    EXPECT_EQ(positions[1].x, int(float(int(h.advance + h.bearingX)) + 3.5f));
}

TEST_F(TtfFontTest, WrapsByMeasuredWidth)
{
    const TtfFontPtr font = importDejaVu();
    const std::string wrapped = font->wrapText("the quick brown fox jumps over the lazy dog", 60, 12);
    ASSERT_NE(wrapped.find('\n'), std::string::npos);
    for (const std::string& line : stdext::split(wrapped, "\n"))
        EXPECT_LE(font->calculateTextRectSize(line, 12).width(), 60) << line;
    EXPECT_EQ(stdext::split(wrapped, "\n").size() > 2, true);
}

TEST_F(TtfFontTest, DrawnGlyphsAppearInThePixels)
{
    const TtfFontPtr font = importDejaVu();
    font->loadGlyphs(24);
    Target target(128, 64);
    std::vector<Rect> dest, src;
    const std::string name = "Hi Jos\xe9";
    font->calculateDrawTextCoords(dest, src, name, Rect(10, 10, 110, 40), 24);
    draw(font, dest, src, 24);

    // H: both stems lit, the space between them above the bar dark.
    const Rect h = dest[0];
    ASSERT_TRUE(h.isValid());
    EXPECT_TRUE(target.covered(h.left() + 1, h.top() + 2));
    EXPECT_TRUE(target.covered(h.right() - 1, h.top() + 2));
    EXPECT_FALSE(target.covered(h.horizontalCenter(), h.top() + 2));
    EXPECT_TRUE(target.covered(h.horizontalCenter(), h.verticalCenter()));
    // The final Latin-1 é draws: its rectangle holds lit pixels.
    ASSERT_TRUE(dest[name.size() - 1].isValid());
    EXPECT_GT(coveredIn(target, dest[name.size() - 1]), 10);
    // The space and everything outside the glyphs stays dark.
    EXPECT_FALSE(dest[2].isValid());
    EXPECT_EQ(coveredIn(target, Rect(0, 0, 128, 9)), 0);
    EXPECT_EQ(coveredIn(target, Rect(0, 0, 9, 64)), 0);
}

} // namespace

// A cut-off font still registers without a face, as any font FreeType
// refuses, but the log says which file and why.
TEST_F(TtfFontTest, ATruncatedFontLogsItsFileAndThatItWasCutShort)
{
    const std::string font = fileContents("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_GT(font.size(), 100000u);
    const struct
    {
        std::size_t length;
        const char* expected;
        const char* ending;
    } cases[] = {
        {12, "ERROR: Unable to load font cut from file /fonts/cut.ttf: cut short inside its table directory",
         "after 12 bytes\n"},
        {100000, "ERROR: Unable to load font from file: /fonts/cut.ttf wrong format: cut short: its table '",
         "the file has 100000\n"},
    };
    for (const auto& c : cases) {
        writeData("/fonts/cut.ttf", font.substr(0, c.length));
        writeData("/fonts/cut.ttffont", "Font\n  name: cut\n");
        bool imported = false;
        const std::string out = stdoutOf([&] { imported = g_fonts.importTTFFont("/fonts/cut"); });
        EXPECT_EQ(out.rfind(c.expected, 0), 0u) << out;
        EXPECT_TRUE(out.ends_with(c.ending)) << out;
        EXPECT_TRUE(imported);
        EXPECT_FALSE(g_fonts.getTtfFont("cut")->isLoaded());
    }
}
