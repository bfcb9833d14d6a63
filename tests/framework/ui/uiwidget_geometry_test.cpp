// Widget geometry and drawing: one geometry event per turn, and what a
// drawing pass asks of the painter (clip, transform, opacity, culling and the
// debug outlines), read off the recording painter.
#include "uitesting.h"

namespace {

using UiGeometryTest = UiTest;

// The widget joins its parent before it gets its rect, so the rect is set on a child that is
// already in the tree. Callers may drop the returned pointer, because the parent keeps the child.
UIWidgetPtr child(const UIWidgetPtr& parent, const std::string& id, const Rect& rect)
{
    UIWidgetPtr w = UIWidget::create();
    w->setId(id);
    parent->addChild(w);
    w->setRect(rect);
    return w;
}

TEST_F(UiGeometryTest, ManyRectChangesInOneTurnGiveOneEventWithTheFirstOldRect)
{
    run(R"(
        w = UIWidget.create()
        g_ui.getRootWidget():addChild(w)
        w:setRect({x = 10, y = 10, width = 20, height = 20})
    )");
    // Lets the event of the first setRect pass while no handler is there to hear it; otherwise it
    // would be heard along with the first case.
    poll();
    run(R"(
        w.onGeometryChange = function(self, old, new)
            hear(old.x .. ',' .. old.y .. ' ' .. old.width .. ' -> ' .. new.x .. ',' .. new.y .. ' ' .. new.width)
        end
    )");

    struct Case
    {
        const char* name;
        const char* changes;
        const char* heard;
    };
    // The cases share one widget, and each starts from the rect the one before it left. The second
    // ends at 40,15, so the third, which moves to 0,0 and back to 40,15, ends on its own old rect
    // and raises no event. The last reports its start and end, but not the width of 50 in between.
    const std::vector<Case> cases{
        {"the same rect", "hear(tostring(w:setRect({x = 10, y = 10, width = 20, height = 20})))", "false"},
        {"moved twice", "w:move(30, 10) w:move(40, 15)", "10,10 20 -> 40,15 20"},
        {"moved away and back", "w:move(0, 0) w:move(40, 15)", ""},
        {"resized and moved", "w:resize(50, 20) w:setPosition({x = 1, y = 2}) w:setWidth(60)", "40,15 20 -> 1,2 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.changes);
        poll();
        EXPECT_EQ(heard(), c.heard);
    }
}

TEST_F(UiGeometryTest, ALooseChildIsBoundInsideItsParentWhenTheParentChanges)
{
    const UIWidgetPtr parent = child(g_ui.getRootWidget(), "parent", Rect(0, 0, 100, 100));
    const UIWidgetPtr loose = child(parent, "loose", Rect(90, 90, 300, 20));
    parent->setPadding(5);
    // The padding rect becomes 15,15 90x90, whose bottom edge lies at 105, so a child 20 high has
    // its top at 85. The width of 300 is kept, not shrunk.
    parent->setRect(Rect(10, 10, 100, 100));
    poll();
    // Wider and lower than the padding rect: its left edge goes to the
    // padding's left, its bottom edge to the padding's bottom.
    EXPECT_EQ(rectText(loose->getRect()), "15,85 300x20");
}

TEST_F(UiGeometryTest, DrawingClipsTransformsFadesAndCullsInOrder)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const UIWidgetPtr panel = child(root, "panel", Rect(100, 100, 200, 200));
    panel->setClipping(true);
    panel->setPadding(10);
    // The expected opacities are the smaller of parent's and child's, not their product: faded
    // gets min(0.8, 0.5) = 0.5 and bright min(0.8, 0.9) = 0.8.
    panel->setOpacity(0.8f);
    const UIWidgetPtr faded = child(panel, "faded", Rect(150, 150, 20, 20));
    faded->setOpacity(0.5f);
    const UIWidgetPtr bright = child(panel, "bright", Rect(250, 250, 100, 100));
    bright->setOpacity(0.9f);
    bright->setOffset(Point(3, 4));
    // The turn is about the rect's centre: 250 to 349 gives 299 on both axes, and 90 degrees reach
    // the painter as 1.5708 radians.
    bright->setRotation(90);
    child(bright, "inner", Rect(260, 260, 10, 10));
    child(panel, "outside", Rect(500, 500, 10, 10));
    child(panel, "invisible", Rect(120, 120, 10, 10))->setOpacity(0.001f);
    child(panel, "hidden", Rect(120, 120, 10, 10))->hide();
    // A sibling drawn after panel shows that clip, opacity and transform are back to their
    // defaults once the panel's subtree is done.
    const UIWidgetPtr after = child(root, "after", Rect(0, 0, 10, 10));
    g_ui.setDebugBoxesDrawing(true);

    painter.reset();
    g_ui.render(Fw::ForegroundPane);

    // Each widget draws its outlines after its subtree, so the outline of a
    // rect marks where the widget's drawing ended.
    std::vector<std::string> lines;
    for (const RecordingPainter::Call& call : painter.calls()) {
        if (call.name == "drawBoundingRect" && call.color != Color(0.0f, 1.0f, 0.0f, 1.0f))
            continue;
        std::string line = call.name + (call.arguments.empty() ? "" : " " + call.arguments);
        if (call.name == "drawBoundingRect")
            line += " opacity=" + std::to_string(call.opacity).substr(0, 3) +
                    " clip=" + (call.clipRect.isValid() ? rectText(call.clipRect) : "none") +
                    " depth=" + std::to_string(call.transformDepth);
        lines.push_back(line);
    }
    // Panel clips itself to its rect, then its children to its padding rect, 10 further in on each
    // side. Its own outline comes once that clip is lifted, and bright's once its matrix is
    // popped. The three culled children leave no line.
    const std::vector<std::string> expected{
        "saveState",
        "setClipRect 100,100 200x200",
        "setClipRect 110,110 180x180",
        "drawBoundingRect 150,150 20x20 width=1 opacity=0.5 clip=110,110 180x180 depth=0",
        "pushTransformMatrix",
        "rotateAround 299,299 1.5708",
        "translate 3,4",
        "drawBoundingRect 260,260 10x10 width=1 opacity=0.8 clip=110,110 180x180 depth=1",
        "popTransformMatrix",
        "drawBoundingRect 250,250 100x100 width=1 opacity=0.8 clip=110,110 180x180 depth=0",
        "setClipRect none",
        "drawBoundingRect 100,100 200x200 width=1 opacity=0.8 clip=none depth=0",
        "drawBoundingRect 0,0 10x10 width=1 opacity=1.0 clip=none depth=0",
        "drawBoundingRect 0,0 800x600 width=1 opacity=1.0 clip=none depth=0",
        "restoreSavedState",
    };
    EXPECT_EQ(lines, expected);
    // Padding in yellow, margin in red, rect in green.
    std::vector<Color> outlineColors;
    // The first three outlines belong to faded, the first widget whose drawing ends.
    for (const RecordingPainter::Call& call : painter.calls()) {
        if (call.name == "drawBoundingRect" && outlineColors.size() < 3)
            outlineColors.push_back(call.color);
    }
    EXPECT_EQ(outlineColors, (std::vector<Color>{Color(1.0f, 1.0f, 0.0f, 1.0f), Color(1.0f, 0.0f, 0.0f, 1.0f),
                                                 Color(0.0f, 1.0f, 0.0f, 1.0f)}));

    // The background pane has no outlines; without them nothing is drawn.
    painter.reset();
    g_ui.render(Fw::BackgroundPane);
    EXPECT_EQ(painter.count("drawBoundingRect"), 0u);
    (void)after;
}

TEST_F(UiGeometryTest, AClippingWidgetWhoseVisibleAndPaddingRectsMissEachOtherDrawsNoChildren)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const UIWidgetPtr outer = child(root, "outer", Rect(0, 0, 100, 100));
    outer->setClipping(true);
    // Only its top-left corner shows inside outer, and its padding rect lies
    // wholly outside that corner.
    const UIWidgetPtr inner = child(outer, "inner", Rect(90, 90, 50, 50));
    // The visible corner is 90,90 10x10 and the padding rect 105,105 20x20, so they share no
    // pixel. The leaf lies inside the padding rect; an empty overlap passed on as a clip rect
    // would read as no clip, and the leaf would be drawn.
    inner->setClipping(true);
    inner->setPadding(15);
    inner->setDrawOutside(true);
    child(inner, "leaf", Rect(110, 110, 10, 10));
    g_ui.setDebugBoxesDrawing(true);

    painter.reset();
    g_ui.render(Fw::ForegroundPane);
    for (const std::string& line : painter.lines("drawBoundingRect"))
        EXPECT_EQ(line.find("110,110"), std::string::npos) << "the leaf is drawn with clipping off";
    // Outer clips itself and then its children, with the same rect twice as it has no padding.
    // Inner clips itself to its visible corner but sets no second clip for children.
    const std::vector<std::string> expected{"setClipRect 0,0 100x100", "setClipRect 0,0 100x100",
                                            "setClipRect 90,90 10x10", "setClipRect 0,0 100x100", "setClipRect none"};
    EXPECT_EQ(painter.lines("setClipRect"), expected);
}

} // namespace
