// The keys that decide how a widget looks and sits, read from styles and
// drawn on the recording painter: backgrounds, borders, icons, images cut
// into nine slices, cropped to a ratio or faded, and text that is rich,
// wrapped and sized to fit. Textures and the grid font are written as data
// files of the test's own.
#include "uitesting.h"

#include "support/graphics/texttesting.h"

#include <support/capture.h>
#include <support/tempdir.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/pngencoder.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luabindings.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>
#include <framework/ui/uiwidget.h>

#include <functional>
#include <sstream>

namespace {

// The text tests' data writers, reached through their fixture's statics.
struct Data : texttesting::GraphicsTest
{
    using GraphicsTest::gridFontPng;
    using GraphicsTest::writeData;
    using GraphicsTest::writeGridFont;
    // The test base class leaves TestBody pure virtual, and the empty body keeps Data from being
    // abstract. The tests use its static functions and make no object of it.
    void TestBody() override {}
};

// Returns the bytes of a PNG whose pixels are all opaque white: four channels of 255 each, 3600
// bytes before encoding for 30 x 30. What matters to the tests is the size, as they compare rects
// rather than pixels.
std::string solidPng(int width, int height)
{
    std::vector<uint8> pixels(std::size_t(width) * std::size_t(height) * 4, 255);
    std::ostringstream out;
    save_png(out, uint32(width), uint32(height), pixels);
    return out.str();
}

// A widget that shows its cached quads.
class LookWidget : public UIWidget
{
public:
    // Each tile as its destination and source rect, in adding order.
    std::vector<std::pair<Rect, Rect>> imageTiles() const
    {
        std::vector<std::pair<Rect, Rect>> tiles;
        const float* v = m_imageCoords.getVertexArray();
        const float* t = m_imageCoords.getTextureCoordArray();
        // A tile is two triangles, so six vertices of two floats each. The counter runs over
        // vertices and is doubled to index the floats: the second tile starts at vertex 6, float
        // 12. The bound leaves out an incomplete group at the end.
        for (int i = 0; i + 6 <= m_imageCoords.getVertexCount(); i += 6)
            tiles.emplace_back(bounds(v + i * 2), bounds(t + i * 2));
        return tiles;
    }

private:
    // Takes the extremes over the six vertices, so the order in which the triangles list their
    // corners does not matter.
    static Rect bounds(const float* xy)
    {
        float x1 = xy[0], y1 = xy[1], x2 = xy[0], y2 = xy[1];
        for (int k = 1; k < 6; ++k) {
            x1 = std::min(x1, xy[k * 2]);
            x2 = std::max(x2, xy[k * 2]);
            y1 = std::min(y1, xy[k * 2 + 1]);
            y2 = std::max(y2, xy[k * 2 + 1]);
        }
        // The vertices hold the far edge, one past the last pixel, while a Rect made of two points
        // includes both. A tile from 10 to 20 becomes 10 to 19, width 10.
        return Rect(Point(int(x1), int(y1)), Point(int(x2) - 1, int(y2) - 1));
    }
};
using LookWidgetPtr = stdext::shared_object_ptr<LookWidget>;

// Runs the widget tests with textures and a font read from a temporary directory, while drawing
// goes to the recording painter. A test gets a widget from make, styles it, draws it alone with
// drawIt, and compares the recorded calls or the widget's cached tiles.
class UiLookTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Makes the test's own class known to Lua as a kind of UIWidget, before make pushes one to
        // scripts.
        LuaClass<LookWidget, UIWidget>();
        ASSERT_TRUE(g_resources.init(nullptr));
        // The write directory has to be set before the data files are written, and the font's
        // files written before the import that reads them.
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
        stdoutOf([] { g_resources.addBuildMachines(); });
        g_textures.init();
        Data::writeData("/images/frame.kfx", solidPng(30, 30));
        Data::writeData("/images/icon.kfx", solidPng(16, 16));
        Data::writeData("/images/wide.kfx", solidPng(200, 100));
        Data::writeGridFont();
        ASSERT_TRUE(g_fonts.importFont("/fonts/grid"));
        g_fonts.setDefaultFont("grid");
    }
    void TearDown() override
    {
        // Widgets go first, while the fonts and textures they show still exist. The resources are
        // closed after both caches are emptied, and the base fixture comes last, in the reverse of
        // SetUp.
        for (const LookWidgetPtr& widget : m_widgets)
            widget->destroy();
        m_widgets.clear();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
        UiTest::TearDown();
    }

    // A 100 x 50 widget at (0, 0) in the root, known to scripts as w.
    LookWidgetPtr make(const Rect& rect = Rect(0, 0, 100, 50))
    {
        // Made with new, not UIWidget::create, so that the test can reach imageTiles.
        const LookWidgetPtr widget(new LookWidget);
        g_ui.getRootWidget()->addChild(widget);
        widget->setRect(rect);
        g_lua.pushObject(widget);
        // The global is overwritten by each call, so scripts see the latest widget. Earlier ones
        // are kept in m_widgets until TearDown destroys them.
        g_lua.setGlobal("w");
        m_widgets.push_back(widget);
        return widget;
    }
    // Calls drawSelf directly rather than g_ui.render, so no other widget's calls mix into the
    // recording, which the reset has just emptied.
    void drawIt(const UIWidgetPtr& widget)
    {
        painter.reset();
        widget->drawSelf(Fw::ForegroundPane);
    }
    static int width(const std::string& text) { return g_fonts.getDefaultFont()->calculateTextRectSize(text).width(); }

    TempDir m_tmp;
    std::vector<LookWidgetPtr> m_widgets;
};

// Channels come out as whole numbers from 0 to 255, so #ff000080 reads 255 0 0 128.
std::string colorText(const Color& color)
{
    return stdext::format("%d %d %d %d", int(color.r()), int(color.g()), int(color.b()), int(color.a()));
}

TEST_F(UiLookTest, BaseKeysSetTheirPropertiesAndBadValuesFailTheNode)
{
    // The reader turns the properties under test into text. An empty error means that the style
    // must log nothing.
    struct Case
    {
        const char* style;
        std::function<std::string(UIWidget&)> read;
        const char* expected;
        const char* error;
    };
    const auto margins = [](UIWidget& w) {
        return stdext::format("%d %d %d %d", w.getMarginTop(), w.getMarginRight(), w.getMarginBottom(),
                              w.getMarginLeft());
    };
    const auto paddings = [](UIWidget& w) {
        return stdext::format("%d %d %d %d", w.getPaddingTop(), w.getPaddingRight(), w.getPaddingBottom(),
                              w.getPaddingLeft());
    };
    const auto borders = [](UIWidget& w) {
        return stdext::format("%d %d %d %d %s", w.getBorderTopWidth(), w.getBorderRightWidth(),
                              w.getBorderBottomWidth(), w.getBorderLeftWidth(), colorText(w.getBorderLeftColor()));
    };
    const auto background = [](UIWidget& w) {
        return colorText(w.getBackgroundColor()) + " " + rectText(w.getBackgroundRect());
    };
    // Four values run top, right, bottom, left. With three, left repeats right; with two, bottom
    // also repeats top. Five values are ignored without an error, while a value that cannot be
    // converted is logged and leaves the sides at 0. A border needs exactly two values, width then
    // colour, or nothing of it is applied. Opacity 3 is held at 1.0, but a width of -5 is kept.
    const std::vector<Case> cases{
        {"margin: 1 2 3 4", margins, "1 2 3 4", ""},
        {"margin: 1 2 3", margins, "1 2 3 2", ""},
        {"margin: 1 2", margins, "1 2 1 2", ""},
        {"margin: 7", margins, "7 7 7 7", ""},
        {"margin: 1 2 3 4 5", margins, "0 0 0 0", ""},
        {"padding: 1 2 3", paddings, "1 2 3 2", ""},
        {"padding: 1 2 3 4 5", paddings, "0 0 0 0", ""},
        {"padding: 1 x", paddings, "0 0 0 0", "failed to cast"},
        {"border: 2 #ff0000", borders, "2 2 2 2 255 0 0 255", ""},
        {"border: 1", borders, "0 0 0 0 0 0 0 255", "border param must have its width followed by its color"},
        {"border: 1 #ff0000 3", borders, "0 0 0 0 0 0 0 255", "border param must have its width followed by its color"},
        {"border: x #ff0000", borders, "0 0 0 0 0 0 0 255", "failed to cast"},
        {"border-width-left: 3\n  border-color-left: #00ff00", borders, "0 0 0 3 0 255 0 255", ""},
        {"background: #0000ff", background, "0 0 255 255 0,0 0x0", ""},
        {"background-width: 10", background, "0 0 0 0 0,0 10x0", ""},
        {"background-offset-y: 5\n  background-size: 20 10", background, "0 0 0 0 0,5 20x10", ""},
        {"background-color: nocolour", background, "0 0 0 0 0,0 0x0", "failed to cast"},
        {"color: #123456", [](UIWidget& w) { return colorText(w.getColor()); }, "18 52 86 255", ""},
        {"icon-offset: 3 4\n  icon-color: #ff000080",
         [](UIWidget& w) { return rectText(Rect(w.getIconOffset(), Size(1, 1))) + " " + colorText(w.getIconColor()); },
         "3,4 1x1 255 0 0 128", ""},
        {"opacity: 3", [](UIWidget& w) { return stdext::format("%.1f", w.getOpacity()); }, "1.0", ""},
        {"width: -5", [](UIWidget& w) { return rectText(w.getRect()); }, "0,0 -5x50", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const LookWidgetPtr w = make();
        // Further keys in a case bring their own line break and two spaces, matching the
        // indentation given to the first.
        w->applyStyle(styleOf(std::string("Widget\n  ") + c.style + "\n"));
        EXPECT_EQ(c.read(*w), c.expected);
        // Reading the log also empties it, so the error of a failing case does not reach the next
        // one, which may expect none.
        const std::string errors = loggedErrors();
        if (*c.error) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
            EXPECT_NE(errors.find("test.qzui"), std::string::npos) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        // Nothing is compared here; the draw must get through whatever the style left behind, such
        // as the negative width.
        drawIt(w);
    }
}

TEST_F(UiLookTest, BackgroundBorderAndIconAreDrawnWhereTheirKeysSay)
{
    struct Case
    {
        const char* what;
        const char* style;
        std::vector<std::string> filled;
        std::vector<std::string> textured;
    };
    // A background width without a height is not a size of its own, so the full 100x50 is drawn,
    // moved down by 5. The right border starts at 5 + 100 - 2 = 103 and the bottom one at 10 + 50
    // - 2 = 58. For icons the order of keys counts: with the clip set before the icon, the icon is
    // centred instead of put at the top-left.
    const std::vector<Case> cases{
        {"background with its offset only",
         "background: #ff0000\n  background-width: 10\n  background-offset-y: 5",
         {"5,15 100x50"},
         {}},
        {"background of its own size", "background: #ff0000\n  background-rect: 2 3 10 20", {"7,13 10x20"}, {}},
        {"borders of 2 overlap at the corners",
         "border: 2 #ffffff",
         {"5,10 100x2", "103,10 2x50", "5,58 100x2", "5,10 2x50"},
         {}},
        {"one border side", "border-width-right: 4", {"101,10 4x50"}, {}},
        {"icon first: at the top-left at its own size", "icon: /images/icon", {}, {"5,10 16x16 from 0,0 16x16"}},
        {"clip first: centred", "icon-clip: 0 0 16 16\n  icon: /images/icon", {}, {"47,27 16x16 from 0,0 16x16"}},
        {"clip first, aligned bottom-right",
         "icon-clip: 0 0 16 16\n  icon: /images/icon\n  icon-align: bottomright",
         {},
         {"89,44 16x16 from 0,0 16x16"}},
        {"by rect, then offset",
         "icon: /images/icon\n  icon-rect: 10 5 8 8\n  icon-offset: 1 2",
         {},
         {"16,17 8x8 from 0,0 16x16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An origin away from 0,0 shows whether the pieces follow the widget's position.
        const LookWidgetPtr w = make(Rect(5, 10, 100, 50));
        w->applyStyle(styleOf(std::string("Widget\n  ") + c.style + "\n"));
        drawIt(w);
        std::vector<std::string> filled, textured;
        for (const Rect& r : painter.filledRects)
            filled.push_back(rectText(r));
        // A centred 16x16 icon lands at 5 + (100 - 16) / 2 = 47 and 10 + (50 - 16) / 2 = 27. The
        // icon with its own rect adds widget, rect and offset: 5 + 10 + 1 = 16 across and 10 + 5 +
        // 2 = 17 down.
        for (const auto& t : painter.texturedRects)
            textured.push_back(rectText(t.dest) + " from " + rectText(t.src));
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(textured, c.textured);
        EXPECT_EQ(loggedErrors(), "");
    }
}

TEST_F(UiLookTest, NineSlicesKeepTheirCornersAndTileEdgesAndCentre)
{
    const LookWidgetPtr w = make(Rect(0, 0, 100, 50));
    w->applyStyle(styleOf("Widget\n  image-source: /images/frame\n  image-border: 10\n"));
    drawIt(w);
    EXPECT_EQ(painter.count("drawTextureCoords"), 1u);
    const auto tiles = w->imageTiles();
    struct Piece
    {
        const char* name;
        int tiles;
        Rect area;
        Rect firstSource;
    };
    // The order is the one in which the widget adds its quads, centre first. The 30x30 image less
    // its borders of 10 leaves a 10x10 middle; the 80x30 centre takes 8 x 3 = 24 of it, top and
    // bottom 8 each, the sides 3 each. With the four corners that makes 50 tiles.
    const std::vector<Piece> pieces{
        {"centre", 24, Rect(10, 10, 80, 30), Rect(10, 10, 10, 10)},
        {"top-left", 1, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)},
        {"top", 8, Rect(10, 0, 80, 10), Rect(10, 0, 10, 10)},
        {"top-right", 1, Rect(90, 0, 10, 10), Rect(20, 0, 10, 10)},
        {"left", 3, Rect(0, 10, 10, 30), Rect(0, 10, 10, 10)},
        {"right", 3, Rect(90, 10, 10, 30), Rect(20, 10, 10, 10)},
        {"bottom-left", 1, Rect(0, 40, 10, 10), Rect(0, 20, 10, 10)},
        {"bottom", 8, Rect(10, 40, 80, 10), Rect(10, 20, 10, 10)},
        {"bottom-right", 1, Rect(90, 40, 10, 10), Rect(20, 20, 10, 10)},
    };
    std::size_t next = 0;
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.name);
        // Stops the test before the loop below would read past the end of the tiles.
        ASSERT_LE(next + std::size_t(piece.tiles), tiles.size());
        Rect area = tiles[next].first;
        for (int i = 0; i < piece.tiles; ++i)
            area = area.united(tiles[next + std::size_t(i)].first);
        EXPECT_EQ(rectText(area), rectText(piece.area));
        EXPECT_EQ(rectText(tiles[next].second), rectText(piece.firstSource));
        next += std::size_t(piece.tiles);
    }
    // No tile may be left over that belongs to none of the pieces.
    EXPECT_EQ(next, tiles.size());

    // Smaller than the borders: the pieces that cannot fit add nothing.
    struct Small
    {
        Size size;
        std::size_t tiles;
    };
    // Two borders of 10 need 20. At 15x50 the middle column vanishes and the corners and side
    // tiles remain, 2 + 3 + 3 + 2 = 10; at 15x15 the sides go too. At exactly 20x20 the middle has
    // size 0 and adds nothing either.
    for (const Small& small : {Small{Size(15, 50), 2 + 3 + 3 + 2}, Small{Size(15, 15), 4}, Small{Size(20, 20), 4}}) {
        SCOPED_TRACE(small.size.width());
        w->resize(small.size.width(), small.size.height());
        drawIt(w);
        EXPECT_EQ(w->imageTiles().size(), small.tiles);
        for (const auto& tile : w->imageTiles())
            EXPECT_TRUE(tile.first.isValid() && tile.second.isValid());
    }
}

TEST_F(UiLookTest, UntrustedSizesAndBordersStayBounded)
{
    struct Case
    {
        const char* style;
        std::size_t maxTiles;
    };
    // Tiled plainly, the 30x30 frame would need 3334 x 3334 quads for a side of 100000, and the
    // 10x10 centre far more at 1000000. The limit is one quad for a repeated image and one per
    // piece for nine slices. 2147483647 is the largest int, so adding a second such border to it
    // would overflow.
    const std::vector<Case> cases{
        {"size: 100000 100000\n  image-source: /images/frame\n  image-repeated: true", 1},
        {"size: 1000000 1000000\n  image-source: /images/frame\n  image-border: 10", 9},
        {"image-source: /images/frame\n  image-border: 2147483647", 9},
        {"image-source: /images/frame\n  image-border: -20", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const LookWidgetPtr w = make();
        w->applyStyle(styleOf(std::string("Widget\n  ") + c.style + "\n"));
        drawIt(w);
        EXPECT_LE(w->imageTiles().size(), c.maxTiles);
        // Fewer tiles than the limit are allowed, but those present need a valid source and
        // destination.
        for (const auto& tile : w->imageTiles())
            EXPECT_TRUE(tile.first.isValid() && tile.second.isValid());
        EXPECT_EQ(loggedErrors(), "");
    }
}

TEST_F(UiLookTest, FixedRatioCropsTheTextureCentredAndAutoResizeTakesItsSize)
{
    const LookWidgetPtr w = make(Rect(0, 0, 50, 50));
    // A square widget takes the largest square of the 200x100 image, 100x100, and centring it puts
    // its left edge at (200 - 100) / 2 = 50.
    w->applyStyle(styleOf("Widget\n  image-source: /images/wide\n  image-fixed-ratio: true\n  image-smooth: true\n"));
    drawIt(w);
    ASSERT_EQ(w->imageTiles().size(), 1u);
    EXPECT_EQ(rectText(w->imageTiles()[0].second), "50,0 100x100");
    EXPECT_TRUE(w->isImageSmooth());
    EXPECT_EQ(w->getImageSource(), "/images/wide");

    // An image gives its size to a widget that has none, without auto-resize being asked for.
    const LookWidgetPtr sizeless = make(Rect());
    sizeless->applyStyle(styleOf("Widget\n  image-source: /images/icon\n"));
    EXPECT_EQ(rectText(sizeless->getRect()), "0,0 16x16");
    // The key without a value leaves the loaded texture in place, so its width still reads 16.
    sizeless->applyStyle(styleOf("Widget\n  image-source:\n"));
    EXPECT_EQ(sizeless->getImageTextureWidth(), 16);
    // The widget has a size by now; auto-resize makes it follow the next image, from 16x16 to
    // 30x30.
    sizeless->setImageAutoResize(true);
    sizeless->setImageSource("/images/frame");
    EXPECT_EQ(rectText(sizeless->getRect()), "0,0 30x30");
    sizeless->setImageSource("");
    EXPECT_EQ(sizeless->getImageTextureWidth(), 0);

    // A missing file is the texture manager's error; the widget still draws.
    sizeless->applyStyle(styleOf("Widget\n  image-source: /images/none\n  icon: /images/none\n"));
    EXPECT_NE(loggedErrors().find("Unable to load texture"), std::string::npos);
    drawIt(sizeless);
}

TEST_F(UiLookTest, ImageOpacityNeverBrightensAFadingParentAndIsPutBack)
{
    struct Case
    {
        float painterOpacity;
        const char* imageOpacity;
        float drawn;
    };
    // The image is drawn at the smaller of the two opacities: 0.4 and 0.5 give 0.4, where a
    // product would give 0.2.
    for (const Case& c : {Case{1.0f, "0.5", 0.5f}, Case{0.4f, "0.5", 0.4f}, Case{0.4f, "0.2", 0.2f}}) {
        SCOPED_TRACE(c.imageOpacity);
        const LookWidgetPtr w = make();
        w->applyStyle(styleOf(std::string("Widget\n  image-source: /images/frame\n  border: 1 #ffffff\n  "
                                          "image-opacity: ") +
                              c.imageOpacity + "\n"));
        painter.reset();
        painter.setOpacity(c.painterOpacity);
        w->drawSelf(Fw::ForegroundPane);
        const auto& calls = painter.calls();
        ASSERT_FALSE(calls.empty());
        // The border is drawn after the image, so the first recorded call shows the image's
        // opacity and the last shows whether the painter's was put back.
        EXPECT_FLOAT_EQ(calls.front().opacity, c.drawn);
        EXPECT_FLOAT_EQ(calls.back().opacity, c.painterOpacity);
        EXPECT_FLOAT_EQ(painter.getOpacity(), c.painterOpacity);
        // The painter outlives the case, so full opacity is restored for whatever draws next.
        painter.setOpacity(1.0f);
    }
}

TEST_F(UiLookTest, RichTextBecomesRunsWithTheirColoursFontsAndSizes)
{
    struct Case
    {
        const char* text;
        const char* widgetText;
        std::vector<std::string> runs; // "text|font|size|ttf|r g b a"
    };
    // Text outside a block has size -1, text in a block without a size has 0. Inside a block,
    // fields that are neither a key with a value nor a valid colour are joined again as text,
    // commas included, and an unknown key is dropped. lmb and rmb turn the whole block into one
    // glyph of another font, so Press and later vanish. Without a closed block there are no runs;
    // beside one, an unclosed brace becomes a plain run.
    const std::vector<Case> cases{
        {"{#ff0000,Danger} zone", "Danger zone", {"Danger||0|0|255 0 0 255", " zone||-1|0|255 255 255 255"}},
        {"{color=#00ff00, size=14, font-ttf=MyFont, go, now}", "go, now", {"go, now|MyFont|14|1|0 255 0 255"}},
        {"{lmb}", "\xca", {"\xca|rajdhani-16px|0|0|255 255 255 255"}},
        {"{#ff0000,Press,rmb,later}", "\xcb", {"\xcb|rajdhani-16px|0|0|255 0 0 255"}},
        {"no blocks at all", "no blocks at all", {}},
        {"open {brace without end", "open {brace without end", {}},
        {"a{b}{c", "ab{c", {"a||-1|0|255 255 255 255", "b||0|0|255 255 255 255", "{c||-1|0|255 255 255 255"}},
        {"{unknown=1, #zz, text}", "#zz, text", {"#zz, text||0|0|255 255 255 255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LookWidgetPtr w = make();
        // The last argument turns the block syntax on; left out, the braces stay in the text.
        w->setText(c.text, false, true);
        EXPECT_EQ(w->getText(), c.widgetText);
        std::vector<std::string> runs;
        for (const RichTextRun& run : w->getRichRuns())
            runs.push_back(
                stdext::format("%s|%s|%d|%d|%s", run.text, run.font, run.size, int(run.ttf), colorText(run.color)));
        EXPECT_EQ(runs, c.runs);
        drawIt(w);
        // The runs name fonts the fixture does not import; anything logged about them is taken out
        // of the log and not checked.
        loggedErrors();
    }
}

TEST_F(UiLookTest, TextEventsUpperCaseAndFontSwitches)
{
    const LookWidgetPtr w = make();
    run("w.onTextChange = function(self, text, old) hear(text .. '<' .. old) end "
        "w.onFontChange = function(self, font) hear('font ' .. font) end");
    w->setText("Hello");
    w->setText("Hello");
    EXPECT_EQ(heard(), "Hello<");
    w->setText("abc");
    // The key converts the text already set, which raises a text event of its own with abc as the
    // old value.
    w->applyStyle(styleOf("Widget\n  text-only-upper-case: true\n"));
    EXPECT_EQ(w->getText(), "ABC");
    EXPECT_EQ(heard(), "abc<Hello ABC<abc");
    w->setTtfFont("");
    EXPECT_EQ(heard(), "");
    // A font that cannot be found raises no event and leaves the current one, grid, in use.
    w->setTtfFont("nosuchfont");
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(w->getFont(), "grid");
    loggedErrors();

    // The same letters in new colours are drawn in the new colours.
    w->setText("{#ff0000,AB}", false, true);
    drawIt(w);
    w->setText("{#00ff00,AB}", false, true);
    // The letters are the same as in the draw before, so a cache compared by text alone would
    // still show red.
    drawIt(w);
    ASSERT_EQ(painter.calls().size(), 1u);
    EXPECT_EQ(colorText(painter.calls().front().color), "0 255 0 255");

    // The script names take the C++ defaults for arguments left out.
    w->setTextOnlyUpperCase(false);
    run("w:setText('{#ff0000,Lua}') w:setBorderWidthTop(3) w:setImageOpacity(0.5)");
    EXPECT_EQ(w->getText(), "{#ff0000,Lua}");
    run("w:setText('{#ff0000,Lua}', false, true)");
    EXPECT_EQ(eval<std::string>("w:getText() .. ' ' .. w:getBorderTopWidth()"), "Lua 3");
}

TEST_F(UiLookTest, PlainAndRichTextWrapToTheWidth)
{
    // Wide enough for one word of four letters, but not for two with a space between them.
    const int oneWord = width("aaaa") + 2;
    const LookWidgetPtr w = make(Rect(0, 0, oneWord, 50));
    w->setTextWrap(true);
    w->setText("aaaa bbbb");
    EXPECT_EQ(w->getDrawText(), "aaaa\nbbbb");

    w->setText("{#ff0000,aaaa} bbbb", false, true);
    EXPECT_EQ(w->getDrawText(), "aaaa\nbbbb");
    std::vector<std::string> lines;
    for (const RichTextRun& piece : w->getRichLines())
        lines.push_back(piece.text + "|" + colorText(piece.color));
    // The line break ends the run before it, and the space it replaces is gone from the start of
    // the next run.
    EXPECT_EQ(lines, (std::vector<std::string>{"aaaa\n|255 0 0 255", "bbbb|255 255 255 255"}));

    // A word longer than the line is broken with hyphens, each line fitting.
    w->setText("{#ff0000,aaaaaaaaaaaa}", false, true);
    const std::string drawn = w->getDrawText();
    EXPECT_NE(drawn.find("-\n"), std::string::npos) << drawn;
    for (const std::string& line : stdext::split(drawn, "\n"))
        EXPECT_LE(width(line), oneWord) << line;
    EXPECT_EQ(stdext::split(drawn, "\n").size() > 1, true);

    // Coloured wrapped text is drawn, also after a move.
    drawIt(w);
    EXPECT_GE(painter.count("drawTextureCoords"), 1u);
    w->move(10, 10);
    drawIt(w);
    EXPECT_GE(painter.count("drawTextureCoords"), 1u);

    // A wider widget re-wraps.
    w->setText("aaaa bbbb");
    // The new wrap is read after poll, once the change of size has been delivered.
    w->resize(200, 50);
    poll();
    EXPECT_EQ(w->getDrawText(), "aaaa bbbb");
}

TEST_F(UiLookTest, AutoResizeAddsPaddingsAndOffsetToTheTextSize)
{
    const LookWidgetPtr w = make();
    w->applyStyle(styleOf("Widget\n  padding: 2\n  text: Kestrune\n  text-auto-resize: true\n"));
    const Size text = g_fonts.getDefaultFont()->calculateTextRectSize("Kestrune");
    // Padding of 2 on both sides adds 4 to each dimension.
    EXPECT_EQ(w->getSize(), Size(text.width() + 4, text.height() + 4));

    // The second style names just the offset, and the padding of the first still counts: the width
    // grows by 4 + 3 = 7 and the height by 4 + 1 = 5.
    w->applyStyle(styleOf("Widget\n  text-offset: 3 1\n"));
    EXPECT_EQ(w->getSize(), Size(text.width() + 7, text.height() + 5));
    EXPECT_EQ(loggedErrors(), "");
}

} // namespace
