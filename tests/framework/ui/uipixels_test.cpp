// The widget tree drawn by the real painter on Mesa under Xvfb and read back:
// outlines land on the widgets' edges, and a clipping parent cuts a child
// that sticks out of its padding rect.
#include "uitesting.h"

#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>

using namespace graphicstesting;

namespace {

using UiPixelsTest = UiTest;

TEST_F(UiPixelsTest, OutlinesAreDrawnOnTheEdgesAndClippedByAClippingParent)
{
    std::string reason;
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
    resetTarget(Color(0.0f, 0.0f, 0.0f, 1.0f));

    const UIWidgetPtr root = g_ui.getRootWidget();
    root->setRect(Rect(0, 0, TargetWidth, TargetHeight));
    const auto add = [](const UIWidgetPtr& parent, const Rect& rect) {
        const UIWidgetPtr widget = UIWidget::create();
        parent->addChild(widget);
        widget->setRect(rect);
        return widget;
    };
    add(root, Rect(10, 10, 20, 20));
    const UIWidgetPtr clipper = add(root, Rect(40, 10, 30, 30));
    clipper->setClipping(true);
    clipper->setPadding(2);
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

} // namespace
