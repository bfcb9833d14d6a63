// The widget tree drawn by the real painter on Mesa under Xvfb and read back:
// outlines land on the widgets' edges, a clipping parent cuts a child that
// sticks out of its padding rect, and a styled panel shows its border,
// nine-slice image, icon and texts.
#include "uitesting.h"

#include "support/graphics/graphicstesting.h"
#include "support/graphics/texttesting.h"

#include <support/capture.h>
#include <support/tempdir.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/pngencoder.h>
#include <framework/graphics/screenshot.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/format.h>
#include <framework/ui/uiwidget.h>

#include <fstream>
#include <sstream>

using namespace graphicstesting;

namespace {

using UiPixelsTest = UiTest;

// The widgets have no style, so the debug outlines are the only thing drawn. Single pixels are
// then probed on both sides of the edges where an outline should begin, end or be cut off.
TEST_F(UiPixelsTest, OutlinesAreDrawnOnTheEdgesAndClippedByAClippingParent)
{
    std::string reason;
    // Where no graphics context can be opened the test is skipped with the reason, not failed.
    if (!openGraphics(reason))
        GTEST_SKIP() << reason;
    // Opened by an earlier test, the graphics' painter is the one the
    // fixture put aside.
    if (g_painter == &painter)
        g_painter = painter.previous();
    ASSERT_TRUE(g_painter);
#ifndef KESTRUNE_GLES
    ASSERT_TRUE(g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1));
#else
    ASSERT_TRUE(g_graphics.selectPainterEngine(Graphics::Painter_Any));
#endif
    // The target starts opaque black, which is the colour the probes expect wherever nothing was
    // drawn.
    resetTarget(Color(0.0f, 0.0f, 0.0f, 1.0f));

    const UIWidgetPtr root = g_ui.getRootWidget();
    // Replaces the fixture's 800x600 root rectangle with the size of the target that is read back.
    root->setRect(Rect(0, 0, TargetWidth, TargetHeight));
    // Rectangles are in screen coordinates, not relative to the parent: the clipped child is given
    // x = 60 and is probed at x = 60, although its parent starts at 40.
    const auto add = [](const UIWidgetPtr& parent, const Rect& rect) {
        const UIWidgetPtr widget = UIWidget::create();
        parent->addChild(widget);
        widget->setRect(rect);
        return widget;
    };
    // Spans 10 to 29 on both axes, since 10 + 20 - 1 = 29; hence the probe of the bottom-right
    // corner at (29,29).
    add(root, Rect(10, 10, 20, 20));
    const UIWidgetPtr clipper = add(root, Rect(40, 10, 30, 30));
    clipper->setClipping(true);
    clipper->setPadding(2);
    // The parent spans x 40 to 69, and its padding of 2 leaves 42 to 67. Of this child, which
    // spans 60 to 99, only 60 to 67 may show: its top edge is green at 65 and missing at 68 and
    // 80, while 69 is the parent's own outline.
    add(clipper, Rect(60, 20, 40, 10));
    g_ui.setDebugBoxesDrawing(true);
    g_ui.render(Fw::ForegroundPane);

    const Rgba green{0, 255, 0, 255}, black{0, 0, 0, 255};
    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
    };
    const std::vector<Probe> probes{
        {"a widget's top-left corner", 10, 10, green},
        {"its bottom-right corner", 29, 29, green},
        {"its inside", 20, 20, black},
        {"the clipped child's edge inside the padding rect", 60, 25, green},
        {"the child's top edge inside the padding rect", 65, 20, green},
        {"the child beyond the padding rect", 68, 20, black},
        {"the child beyond the clipping parent", 80, 20, black},
        {"the clipping parent's own outline", 69, 25, green},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        const Rgba actual = pixelAt(probe.x, probe.y);
        EXPECT_TRUE(near(actual, probe.expected)) << toString(actual);
    }

    resetTarget();
    // The real painter stays current after the tear-down.
    painter.setPrevious(g_painter);
}

// The text tests' data writers, reached through their fixture's statics.
struct Data : texttesting::GraphicsTest
{
    using GraphicsTest::writeData;
    using GraphicsTest::writeDejaVu;
    using GraphicsTest::writeGridFont;
    // Overrides gtest's pure virtual body. The tests here only call the static writers and make no
    // object of this type.
    void TestBody() override {}
};

// A square picture: `edge` pixels of one colour around a centre of another.
std::string framePng(int side, int edge, const Rgba& outer, const Rgba& inner)
{
    // Four channel bytes per pixel, row by row. With side 30 and edge 10 the inner colour fills 10
    // to 19 on both axes, which leaves nine equal parts of 10x10.
    std::vector<uint8> pixels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // With an edge of 0 no pixel satisfies this, so the whole picture gets the inner
            // colour, as the icon does.
            const bool border = x < edge || y < edge || x >= side - edge || y >= side - edge;
            for (int c : border ? outer : inner)
                pixels.push_back(uint8(c));
        }
    }
    std::ostringstream out;
    save_png(out, uint32(side), uint32(side), pixels);
    return out.str();
}

// Files, fonts and textures are set up once, then the same panel is built, drawn and probed for
// each painter engine. The order matters: the write directory has to be set before the pictures
// and fonts are written, and those must exist before the styles name them.
TEST_F(UiPixelsTest, AStyledPanelShowsItsBorderImageIconAndTextsWithBothPainters)
{
    std::string reason;
    if (!openGraphics(reason))
        GTEST_SKIP() << reason;
    if (g_painter == &painter)
        g_painter = painter.previous();
    ASSERT_TRUE(g_painter);

    TempDir tmp;
    ASSERT_TRUE(g_resources.init(nullptr));
    ASSERT_TRUE(g_resources.setWriteDir(tmp.path().string()));
    // The call's output is captured and dropped.
    stdoutOf([] { g_resources.addBuildMachines(); });
    // Each layer has a colour of its own, so a probe that fails also tells which layer is wrong or
    // missing.
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255},
        magenta{255, 0, 255, 255};
    Data::writeData("/images/frame.kfx", framePng(30, 10, red, blue));
    Data::writeData("/images/icon.kfx", framePng(8, 0, green, green));
    Data::writeGridFont();
    ASSERT_TRUE(g_fonts.importFont("/fonts/grid"));
    // The title's style names no font and so uses this one; the paragraph asks for its TrueType
    // font by name.
    g_fonts.setDefaultFont("grid");
    ASSERT_TRUE(g_fonts.importTTFFont(Data::writeDejaVu()));

    // Under GLES whichever engine is available is drawn once; otherwise both OpenGL painters are,
    // and the same probes have to hold for both.
    std::vector<Graphics::PainterEngine> engines{Graphics::Painter_Any};
#ifndef KESTRUNE_GLES
    engines = {Graphics::Painter_OpenGL1, Graphics::Painter_OpenGL2};
#endif
    for (const Graphics::PainterEngine engine : engines) {
        SCOPED_TRACE(int(engine));
        ASSERT_TRUE(g_graphics.selectPainterEngine(engine));
        resetTarget(Color(0.0f, 0.0f, 0.0f, 1.0f));

        const UIWidgetPtr root = g_ui.getRootWidget();
        root->setRect(Rect(0, 0, TargetWidth, TargetHeight));
        g_ui.setDebugBoxesDrawing(false);
        const UIWidgetPtr panel = UIWidget::create();
        root->addChild(panel);
        // Spans x 10 to 109 and y 10 to 89. The border of 2 covers x 108 and 109 on the right. The
        // image's corner pieces are 10 wide, so (14,14) is past the border but still red. The 8x8
        // icon ends 4 pixels before the right edge: 110 - 8 - 4 = 98, so it covers x 98 to 105
        // and, from the top, y 14 to 21.
        panel->setRect(Rect(10, 10, 100, 80));
        panel->applyStyle(styleOf(R"(Panel
  image-source: /images/frame
  image-border: 10
  icon-clip: 0 0 8 8
  icon: /images/icon
  icon-align: topright
  icon-offset: -4 4
  border: 2 #ffff00
)"));
        const UIWidgetPtr title = UIWidget::create();
        panel->addChild(title);
        // Lies wholly over the blue centre, which begins at 20 on both axes, so the magenta of the
        // first letter is probed against one known background.
        title->setRect(Rect(20, 22, 60, 14));
        title->applyStyle(styleOf("Label\n  text-align: topleft\n  text: {#ff00ff,AB}\n"));
        const UIWidgetPtr paragraph = UIWidget::create();
        panel->addChild(paragraph);
        paragraph->setRect(Rect(20, 40, 70, 40));
        paragraph->applyStyle(styleOf("Label\n  font-ttf: dejavu\n  font-size: 11\n  text-align: topleft\n"
                                      "  text-wrap: true\n  text: wrap wrap wrap wrap wrap wrap\n"));
        // The style's text holds no line break, so one in the drawn text can only come from
        // wrapping it to the 70 pixels of width.
        EXPECT_NE(paragraph->getDrawText().find('\n'), std::string::npos) << paragraph->getDrawText();
        g_ui.render(Fw::ForegroundPane);
        g_painter->flush();

        // Solid fills are exact; glyph edges are blended, so the text probes
        // sit inside the glyphs and allow 8 per channel.
        struct Probe
        {
            const char* what;
            int x, y;
            Rgba expected;
            int tolerance;
        };
        // The values follow from the panel's rectangle and its style; when either changes, these
        // points have to be worked out again.
        const std::vector<Probe> probes{
            {"the border's top-left corner", 10, 10, yellow, 2},
            {"the border's right side", 108, 50, yellow, 2},
            {"a nine-slice corner inside the border", 14, 14, red, 2},
            {"the nine-slice centre", 60, 85 - 10, blue, 2},
            {"the left edge piece", 15, 60, red, 2},
            {"the icon, top-right, offset", 100, 18, green, 2},
            {"the rich title's first letter", 22, 28, magenta, 8},
        };
        for (const Probe& probe : probes) {
            SCOPED_TRACE(probe.what);
            const Rgba actual = pixelAt(probe.x, probe.y);
            EXPECT_TRUE(near(actual, probe.expected, probe.tolerance)) << toString(actual);
        }
        // The wrapped TrueType text lights pixels on its first and second
        // lines over the blue centre.
        const auto litRows = [](int top, int bottom) {
            int lit = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = 20; x < 90; ++x) {
                    const Rgba p = pixelAt(x, y);
                    // Counts a pixel only if red and green are both high. The blue centre has
                    // neither, and the red pieces and the magenta title lack green. The yellow
                    // border would count, but it lies outside the columns 20 to 89.
                    lit += p[0] > 150 && p[1] > 150 ? 1 : 0;
                }
            }
            return lit;
        };
        // The two bands hold one line of text each and leave row 52 out between them. Asking for
        // more than 10 lit pixels in both proves a second line without fixing the exact glyph
        // shapes.
        EXPECT_GT(litRows(40, 51), 10);
        EXPECT_GT(litRows(53, 66), 10);

        const auto pixels = readScreenPixels(Size(TargetWidth, TargetHeight));
        // The engine's number is part of the name, so the second painter's picture doesn't
        // overwrite the first one's.
        std::ofstream shot(stdext::format("ui_styled_panel_%d.png", int(engine)), std::ios::binary);
        // The row copies below read up to width * height * 4 bytes, so a failed or short read must
        // not get that far.
        if (pixels && pixels->size() >= std::size_t(TargetWidth) * TargetHeight * 4) {
            // Top row first, as the picture is seen.
            std::vector<uint8> rows;
            // The pixels arrive with the bottom row first, so the rows are copied from the last,
            // TargetHeight - 1, down to 0.
            for (int y = TargetHeight - 1; y >= 0; --y) {
                const auto row = pixels->begin() + std::ptrdiff_t(y) * TargetWidth * 4;
                rows.insert(rows.end(), row, row + TargetWidth * 4);
            }
            save_png(shot, TargetWidth, TargetHeight, rows);
        }
        // The root is used again for the next engine, which must not draw this round's panel as
        // well.
        panel->destroy();
    }

    // Fonts, textures and resources are globals that outlive the fixture, so what this test loaded
    // is dropped here.
    g_fonts.clearFonts();
    g_textures.clearCache();
    g_resources.terminate();
    resetTarget();
    // Makes the real painter the one that the fixture's painter puts back at its end, as in the
    // outline test.
    painter.setPrevious(g_painter);
}

} // namespace
