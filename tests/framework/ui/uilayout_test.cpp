// The layouts: the update protocol every layout shares, and the numbers of
// the box, grid and anchor layouts' passes on small trees (rects include
// both edges, so a 20-pixel child at top 10 ends at 29).
#include "uitesting.h"

#include <framework/luaengine/luainterface.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uiboxlayout.h>
#include <framework/ui/uigridlayout.h>

#include <functional>
#include <sstream>

namespace {

// Fixture for trees of one parent and its children. The pass counter lives in the script state,
// because onLayoutUpdate is a script handler, and C++ reads it back through passes().
class UiLayoutTest : public UiTest
{
protected:
    // A parent at (0, 0) of the size with the padding, known to scripts as
    // "parent", counting its passes in the script global "passes".
    UIWidgetPtr makeParent(const Size& size, int padding = 0)
    {
        run(R"(
            parent = UIWidget.create()
            parent:setId('parent')
            g_ui.getRootWidget():addChild(parent)
            passes = 0
            parent.onLayoutUpdate = function() passes = passes + 1 end
        )");
        // The widget is created by the script so that it is also the global "parent"; evaluating
        // that name leaves it on the Lua stack, and the pop takes it off again as a C++ pointer.
        g_lua.evaluateExpression("parent");
        const UIWidgetPtr parent = g_lua.polymorphicPop<UIWidgetPtr>();
        parent->setRect(Rect(Point(0, 0), size));
        parent->setPadding(padding);
        return parent;
    }

    static UIWidgetPtr addChild(const UIWidgetPtr& parent, const Size& size, const std::string& id = "")
    {
        const UIWidgetPtr child = UIWidget::create();
        if (!id.empty())
            child->setId(id);
        // The child joins the parent before it has its size, so a layout with updates enabled may
        // react to either step. Tests that need one controlled pass disable updates around this
        // call.
        parent->addChild(child);
        child->resize(size.width(), size.height());
        return child;
    }

    int passes() { return eval<int>("passes"); }

    // Gives the rects in child order, hidden children included, as "x,y WxH" separated by blanks.
    // A change in the order of children therefore changes the text too.
    static std::string rects(const UIWidgetPtr& parent)
    {
        std::string text;
        for (const UIWidgetPtr& child : parent->children())
            text += (text.empty() ? "" : " ") + rectText(child->getRect());
        return text;
    }
};

// ---- the update protocol -----------------------------------------------------------------

TEST_F(UiLayoutTest, PassesAreRefusedCoalescedAndDeferredButNeverLostOrNested)
{
    const UIWidgetPtr parent = makeParent(Size(100, 100));
    const UIVerticalLayoutPtr layout = UIVerticalLayout::create(parent);
    parent->setLayout(layout);
    addChild(parent, Size(10, 10));
    // Runs whatever the setup queued, so that the counter reset below starts from an idle layout.
    poll();
    run("passes = 0");

    // Both counts are totals since the reset before ask: 1 and 2 mean one pass during the call and
    // one more from the poll.
    struct Case
    {
        const char* name;
        std::function<void()> ask;
        int passesNow;
        int passesAfterPoll;
    };
    // The rows run in order on one layout, so each must leave it usable for the next. Disabling
    // nests: after two disables and one enable an update is still refused, and a refused request
    // is dropped, not run on enabling. An update asked for inside a pass waits for the poll; that
    // handler asks only while passes is 1, or every pass would queue another. The detached row
    // comes last because it takes the parent away.
    const std::vector<Case> cases{
        {"update", [&] { layout->update(); }, 1, 1},
        {"updateLater ten times",
         [&] {
             for (int i = 0; i < 10; ++i)
                 layout->updateLater();
         },
         0, 1},
        {"disabled",
         [&] {
             layout->disableUpdates();
             layout->update();
             layout->updateLater();
             layout->enableUpdates();
         },
         0, 0},
        {"disabled twice, enabled once",
         [&] {
             layout->disableUpdates();
             layout->disableUpdates();
             layout->enableUpdates();
             layout->update();
             layout->enableUpdates();
             layout->enableUpdates();
         },
         0, 0},
        {"a handler asking again",
         [&] {
             run("parent.onLayoutUpdate = function(self) passes = passes + 1 "
                 "if passes == 1 then self:getLayout():update() end end");
             layout->update();
         },
         1, 2},
        {"detached",
         [&] {
             run("parent.onLayoutUpdate = function() passes = passes + 1 end");
             layout->updateLater();
             layout->setParent(nullptr);
             layout->update();
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("passes = 0");
        c.ask();
        EXPECT_EQ(passes(), c.passesNow);
        poll();
        EXPECT_EQ(passes(), c.passesAfterPoll);
        // Also covers the surplus enableUpdates() call above: the layout must end up enabled with
        // no pass still marked as running.
        EXPECT_FALSE(layout->isUpdateDisabled());
        EXPECT_FALSE(layout->isUpdating());
    }
    // The last row detached the vertical layout while the parent still held it, so the parent is
    // given a new one.
    parent->setLayout(UIAnchorLayout::create(parent));
}

TEST_F(UiLayoutTest, EachLayoutAnswersForItsOwnKindThroughScripts)
{
    makeParent(Size(10, 10));
    struct Case
    {
        const char* create;
        const char* answers;
    };
    // The answers stand in the order asked below: anchor, box, horizontal, vertical, grid. The
    // vertical and horizontal layouts also answer true for box, their common kind. A widget given
    // no layout of its own reports an anchor layout, which later tests rely on.
    const std::vector<Case> cases{
        {"UIVerticalLayout.create(parent)", "false true false true false"},
        {"UIHorizontalLayout.create(parent)", "false true true false false"},
        {"UIGridLayout.create(parent)", "false false false false true"},
        {"UIAnchorLayout.create(parent)", "true false false false false"},
        {"parent:getLayout()", "true false false false false"},
        {"UIVerticalLayout.create(nil)", "false true false true false"},
    };
    run("parent:addChild(UIWidget.create())");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.create);
        run(std::string("l = ") + c.create + R"(
            hear(l:isUIAnchorLayout()) hear(l:isUIBoxLayout()) hear(l:isUIHorizontalLayout())
            hear(l:isUIVerticalLayout()) hear(l:isUIGridLayout())
        )");
        EXPECT_EQ(heard(), c.answers);
    }
    EXPECT_TRUE(eval<bool>("UIVerticalLayout.create(nil):getParentWidget() == nil"));
    EXPECT_TRUE(eval<bool>("UIBoxLayout.create == nil"));
}

// ---- box layouts ----------------------------------------------------------------------

TEST_F(UiLayoutTest, BoxLayoutsPlaceTheirChildrenInARowOrAColumn)
{
    // The four numbers after the size are margins in the order top, right, bottom, left, so {{20,
    // 20}, 0, 0, 2} has a bottom margin of 2.
    struct Child
    {
        Size size;
        int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
        bool fixed = false;
        Fw::AlignmentFlag align = Fw::AlignCenter;
        bool visible = true;
    };
    struct Case
    {
        const char* name;
        bool vertical;
        Size parentSize;
        int padding;
        const char* style;
        std::vector<Child> children;
        const char* rects;
    };
    // In the first row the second child starts at 10 + 20 + 5 = 35 and is stretched to 100 - 2 *
    // 10 = 80 wide. From the bottom, the last child is placed first, counting up from row 99: 99 -
    // 10 = 89, then 89 - 2 - 20 = 67. Fixed children keep their size and are aligned across the
    // column: right gives 89 - 4 - 20 = 65, left 10 + 3 = 13, and top, which says nothing about
    // that axis, the centre, 40.
    const std::vector<Case> cases{
        {"a column with spacing",
         true,
         {100, 100},
         10,
         "spacing: 5",
         {{{20, 20}}, {{20, 20}}},
         "10,10 80x20 10,35 80x20"},
        {"a column aligned at the bottom",
         true,
         {100, 100},
         0,
         "align-bottom: true",
         {{{20, 20}, 0, 0, 2}, {{20, 10}}},
         "0,67 100x20 0,89 100x10"},
        {"a column from the middle",
         true,
         {100, 100},
         0,
         "align-center: true",
         {{{20, 20}}, {{20, 10}, 3}},
         "0,59 100x20 0,77 100x10"},
        {"fixed children across a column",
         true,
         {100, 100},
         10,
         "",
         {{{20, 10}, 0, 4, 0, 0, true, Fw::AlignRight},
          {{20, 10}, 0, 0, 0, 3, true, Fw::AlignLeft},
          {{20, 10}, 0, 0, 0, 0, true, Fw::AlignTop}},
         "65,10 20x10 13,20 20x10 40,30 20x10"},
        {"a hidden child takes no room",
         true,
         {100, 100},
         0,
         "",
         {{{20, 20}}, {{20, 20}, 0, 0, 0, 0, false, Fw::AlignCenter, false}, {{20, 20}}},
         "0,0 100x20 0,0 20x20 0,20 100x20"},
        {"a fixed child at the bottom of a row",
         false,
         {200, 101},
         0,
         "",
         {{{30, 10}, 0, 0, 0, 0, true, Fw::AlignBottom}},
         "0,90 30x10"},
        {"a stretched child with a top margin",
         false,
         {200, 100},
         0,
         "spacing: 3",
         {{{30, 10}, 4}, {{30, 10}, 0, 2, 0, 1}},
         "0,2 30x96 34,0 30x100"},
        {"a row aligned right",
         false,
         {200, 100},
         0,
         "align-right: true\n    spacing: 4",
         {{{30, 10}}, {{40, 10}, 0, 2}},
         // The spacing is added rightwards here too: it narrows the gap.
         "131,0 30x100 157,0 40x100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr parent = makeParent(c.parentSize, c.padding);
        // Indentation carries the nesting in the style text, so a row with two properties must put
        // four blanks after its own line break to stay inside the layout block.
        parent->applyStyle(styleOf(std::string("Box\n  layout:\n    type: ") +
                                   (c.vertical ? "verticalBox" : "horizontalBox") + "\n    " + c.style + "\n"));
        // Holds back every pass until all children have their margins, alignment and visibility,
        // so the rects come from the single update() below.
        parent->getLayout()->disableUpdates();
        for (const Child& spec : c.children) {
            const UIWidgetPtr child = addChild(parent, spec.size);
            child->setMarginTop(spec.marginTop);
            child->setMarginRight(spec.marginRight);
            child->setMarginBottom(spec.marginBottom);
            child->setMarginLeft(spec.marginLeft);
            child->setFixedSize(spec.fixed);
            // A fixed child is placed across the box by its text alignment.
            child->setTextAlign(spec.align);
            child->setVisible(spec.visible);
        }
        parent->getLayout()->enableUpdates();
        parent->getLayout()->update();
        EXPECT_EQ(rects(parent), c.rects);
        EXPECT_EQ(loggedErrors(), "");
        parent->destroy();
    }
}

TEST_F(UiLayoutTest, FitChildrenResizesTheParentOnTheNextPollWhenItDiffers)
{
    struct Case
    {
        const char* name;
        const char* layout;
        int children;
        int size;
    };
    // The sizes include the padding on both sides, 3 for boxes and 2 for grids. Two children in a
    // column need 3 + 20 + 5 + 20 + 3 = 51. An empty column still has one spacing taken off: 6 - 5
    // = 1. Five cells in two columns make three lines: 3 * 20 + 4 = 64.
    const std::vector<Case> cases{
        {"a column", "type: verticalBox\n    spacing: 5\n    fit-children: true", 2, 51},
        {"an empty column", "type: verticalBox\n    spacing: 5\n    fit-children: true", 0, 1},
        {"a row", "type: horizontalBox\n    spacing: 5\n    fit-children: true", 2, 51},
        // From the far edge the spacing narrows the gaps: the children
        // overlap by it, and the parent takes what they cover.
        {"a row aligned right", "type: horizontalBox\n    spacing: 5\n    align-right: true\n    fit-children: true", 2,
         41},
        {"a column aligned at the bottom",
         "type: verticalBox\n    spacing: 5\n    align-bottom: true\n    fit-children: true", 2, 41},
        {"a grid", "type: grid\n    cell-size: 20 20\n    num-columns: 2\n    fit-children: true", 5, 64},
        {"an empty grid", "type: grid\n    cell-size: 20 20\n    num-columns: 2\n    fit-children: true", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool horizontal = std::string(c.layout).find("horizontal") != std::string::npos;
        const int padding = std::string(c.layout).find("grid") != std::string::npos ? 2 : 3;
        const UIWidgetPtr parent = makeParent(Size(200, 200), padding);
        parent->applyStyle(styleOf(std::string("Box\n  layout:\n    ") + c.layout + "\n"));
        for (int i = 0; i < c.children; ++i)
            addChild(parent, Size(20, 20));
        // The pass must not resize the parent on the spot; the new size arrives only with the
        // poll.
        EXPECT_EQ(parent->getHeight(), 200);
        poll();
        EXPECT_EQ(horizontal ? parent->getWidth() : parent->getHeight(), c.size);
        // At that size already, no resize is asked for.
        run("parent.onWidthChange = function() hear('resized') end");
        parent->getLayout()->update();
        poll();
        EXPECT_EQ(heard(), "");
        parent->destroy();
    }
}

// ---- grid ------------------------------------------------------------------------

TEST_F(UiLayoutTest, TheGridPlacesVisibleChildrenInCells)
{
    struct Case
    {
        const char* name;
        int width;
        const char* style;
        int children;
        const char* rects;
        int columnsAfter;
        int linesAfter;
        int hidden = -1;
    };
    // With flow the columns come from the width: three cells of 30 and two gaps of 5 fill 100
    // exactly, so seven children take three lines. Where not even one cell fits, the children go
    // in a single column and the configured 4 stays as it was. Auto spacing shares out what the
    // cells leave, (100 - 3 * 30) / 2 = 5, and uses it between lines as well, hence y 15.
    const std::vector<Case> cases{
        {"defaults", 100, "type: grid", 3, "0,0 16x16 0,16 16x16 0,32 16x16", 1, 0},
        {"two columns", 100, "type: grid\n    num-columns: 2\n    cell-spacing: 4\n    cell-size: 32 32", 3,
         "0,0 32x32 36,0 32x32 0,36 32x32", 2, 0},
        {"flow", 100, "type: grid\n    cell-width: 30\n    cell-height: 10\n    cell-spacing: 5\n    flow: true", 7,
         "0,0 30x10 35,0 30x10 70,0 30x10 0,15 30x10 35,15 30x10 70,15 30x10 0,30 30x10", 3, 3},
        {"flow narrower than a cell", 20, "type: grid\n    num-columns: 4\n    cell-size: 30 10\n    flow: true", 2,
         "0,0 30x10 0,10 30x10", 4, 0},
        {"auto spacing", 100, "type: grid\n    num-columns: 3\n    cell-size: 30 10\n    auto-spacing: true", 4,
         "0,0 30x10 35,0 30x10 70,0 30x10 0,15 30x10", 3, 0},
        {"a line limit", 100, "type: grid\n    num-columns: 2\n    num-lines: 1\n    cell-size: 10 10", 3,
         "0,0 10x10 10,0 10x10 -1,-1 5x5", 2, 1},
        {"no columns with a line limit", 100, "type: grid\n    num-columns: 0\n    num-lines: 2\n    cell-size: 10 10",
         2, "0,0 10x10 -1,-1 5x5", 0, 2},
        {"a hidden child takes no cell", 100, "type: grid\n    num-columns: 2\n    cell-size: 10 10", 3,
         "0,0 10x10 0,0 5x5 10,0 10x10", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr parent = makeParent(Size(c.width, 100));
        parent->applyStyle(styleOf(std::string("Box\n  layout:\n    ") + c.style + "\n"));
        // The cast is unchecked; it holds because every style in the table sets the type to grid.
        const UIGridLayoutPtr grid = parent->getLayout()->static_self_cast<UIGridLayout>();
        grid->disableUpdates();
        for (int i = 0; i < c.children; ++i) {
            const UIWidgetPtr child = addChild(parent, Size(5, 5));
            // No cell starts at -1,-1, so a child left over by the line limit is recognised by its
            // untouched rect.
            child->move(-1, -1);
            child->setVisible(i != c.hidden);
        }
        grid->enableUpdates();
        grid->update();
        EXPECT_EQ(rects(parent), c.rects);
        EXPECT_EQ(grid->getNumColumns(), c.columnsAfter);
        EXPECT_EQ(grid->getNumLines(), c.linesAfter);
        parent->destroy();
    }
}

// ---- anchors ---------------------------------------------------------------------

TEST_F(UiLayoutTest, AnchorsMoveOnTheFirstEdgeOfAnAxisAndStretchOnTheSecond)
{
    struct Case
    {
        const char* name;
        int padding;
        const char* script;
        const char* rects;
    };
    // One anchor on an axis moves the widget and keeps its size; the opposite one then stretches
    // it, in whichever order they were added. Edges are the last pixel inside: a at 24 and 5 high
    // has its bottom at 28, so b with a margin of 2 starts at 30. The parent's right edge is 99
    // even when used for a top. A virtual offset of 30 puts a at -30 and b at -30 + 4 = -26. With
    // no previous sibling the rect stays as it was.
    const std::vector<Case> cases{
        {"fill with margins", 10, "a:setMargin(5) a:fill('parent')", "15,15 90x40"},
        {"centred", 0, "a:resize(20, 10) a:centerIn('parent')", "40,20 20x10"},
        {"right then left", 0,
         "a:addAnchor(AnchorRight, 'parent', AnchorRight) a:addAnchor(AnchorLeft, 'parent', AnchorLeft)", "0,0 100x5"},
        {"left then right", 0,
         "a:addAnchor(AnchorLeft, 'parent', AnchorLeft) a:addAnchor(AnchorRight, 'parent', AnchorRight)", "0,0 100x5"},
        {"a removed edge gives way to the other", 0,
         "a:addAnchor(AnchorLeft, 'parent', AnchorLeft) a:addAnchor(AnchorRight, 'parent', AnchorRight) "
         "a:removeAnchor(AnchorLeft) a:resize(30, 5)",
         "70,0 30x5"},
        {"a sibling by id whichever comes first", 0,
         "b:setMarginTop(2) b:addAnchor(AnchorTop, 'a', AnchorBottom) a:addAnchor(AnchorTop, 'parent', AnchorTop) "
         "a:move(0, 30) a:addAnchor(AnchorTop, 'parent', AnchorVerticalCenter)",
         "0,24 5x5 0,30 5x5"},
        {"prev of the first child", 0, "a:move(7, 7) a:addAnchor(AnchorTop, 'prev', AnchorBottom)", "7,7 5x5"},
        {"edges on different axes", 0,
         "a:setRect({x = 0, y = 0, width = 5, height = 5}) "
         "a:addAnchor(AnchorTop, 'parent', AnchorRight)",
         "0,99 5x5"},
        {"a virtual offset", 0,
         "parent:setVirtualOffset({x = 0, y = 30}) a:addAnchor(AnchorTop, 'parent', AnchorTop) "
         "b:addAnchor(AnchorTop, 'a', AnchorBottom)",
         "0,-30 5x5 0,-26 5x5"},
    };
    run(R"(
        AnchorTop, AnchorBottom, AnchorLeft, AnchorRight, AnchorVerticalCenter, AnchorHorizontalCenter = 1, 2, 3, 4, 5, 6
    )");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding the padding to the size keeps the area inside it at 100 by 50 in every row.
        const UIWidgetPtr parent = makeParent(Size(c.padding * 2 + 100, c.padding * 2 + 50), c.padding);
        addChild(parent, Size(5, 5), "a");
        // rects() lists every child, so a b that the script does not use would add a rect to the
        // result.
        if (std::string(c.script).find("b:") != std::string::npos)
            addChild(parent, Size(5, 5), "b");
        run(std::string("a = parent:getChildById('a') b = parent:getChildById('b') ") + c.script);
        poll();
        EXPECT_EQ(rects(parent), c.rects);
        EXPECT_EQ(loggedErrors(), "");
        parent->destroy();
    }
}

TEST_F(UiLayoutTest, AnchorLoopsAreLoggedOncePerPassAndThePassEnds)
{
    struct Case
    {
        const char* name;
        const char* anchors;
        // Which of them the message names depends on where the pass enters.
        std::vector<std::string> reentered;
    };
    // Each pair reads "widget:target" and hooks the widget's top to the target's bottom; the
    // parsing below needs ids of one letter. In the last row a only leads into the loop of b and
    // c, so a message naming a would not be counted and the row would fail.
    const std::vector<Case> cases{
        {"two siblings hooked to each other", "a:b b:a", {"a", "b"}},
        {"a widget hooked to itself", "a:a", {"a"}},
        {"a loop that does not come back to the start", "a:b b:c c:b", {"b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr parent = makeParent(Size(100, 100));
        for (const char* id : {"a", "b", "c"})
            addChild(parent, Size(5, 5), id);
        const UILayoutPtr layout = parent->getLayout();
        // All the hooks must be in place before the pass, or it could run on a loop that is only
        // half built.
        layout->disableUpdates();
        std::istringstream pairs(c.anchors);
        std::string pair;
        while (pairs >> pair)
            parent->getChildById(pair.substr(0, 1))->addAnchor(Fw::AnchorTop, pair.substr(2), Fw::AnchorBottom);
        layout->enableUpdates();

        run("passes = 0");
        layout->update();
        EXPECT_EQ(passes(), 1);
        // The widgets in the loop moved, so another pass is queued: the
        // detached layout leaves it out of the count.
        layout->setParent(nullptr);
        const std::string logged = loggedErrors();
        int found = 0;
        for (const std::string& id : c.reentered) {
            const std::string message =
                "child '" + id + "' of parent widget 'parent' is recursively anchored to itself, please fix this\n";
            // Counts every occurrence over all the allowed names. A total of exactly 1 means one
            // message per loop, not one per widget in it.
            for (std::size_t at = logged.find(message); at != std::string::npos; at = logged.find(message, at + 1))
                ++found;
        }
        EXPECT_EQ(found, 1) << logged;
        // Undoes the detaching above, so that the parent is destroyed with its layout attached to
        // it.
        layout->setParent(parent);
        parent->destroy();
    }
}

TEST_F(UiLayoutTest, AChildListChangedDuringAPassIsFollowedByPrevAndNext)
{
    const UIWidgetPtr parent = makeParent(Size(100, 100));
    for (const char* id : {"a", "b", "c"})
        addChild(parent, Size(5, 5), id);
    // The script gives a a child of its own so that a has a layout to report its move. The handler
    // then puts c first while the parent's pass is still running, and the moved flag keeps it from
    // reordering again. The order goes from a, b, c to c, a, b, so "prev" must be looked up in the
    // new list.
    run(R"(
        a, b, c = parent:getChildById('a'), parent:getChildById('b'), parent:getChildById('c')
        a:addChild(UIWidget.create())
        moved = false
        -- a's own layout reports when a moves, in the middle of the pass.
        a.onLayoutUpdate = function()
            if not moved then moved = true parent:moveChildToIndex(c, 1) end
        end
        b:addAnchor(1, 'prev', 2)
        c:addAnchor(1, 'prev', 2)
        a:addAnchor(1, 'parent', 1)
        a:setMarginTop(7)
    )");
    poll();
    // Now c, a, b: c has no previous sibling and keeps its rect.
    EXPECT_TRUE(eval<bool>("moved"));
    // Child indexes count from 1, so this is the first place.
    EXPECT_EQ(parent->getChildIndex(parent->getChildById("c")), 1);
    EXPECT_EQ(parent->getChildById("a")->getY(), 7);
    // The top shares the bottom row of a: 7 + 5 - 1 = 11.
    EXPECT_EQ(parent->getChildById("b")->getY(), parent->getChildById("a")->getRect().bottom());
    EXPECT_EQ(loggedErrors(), "");
}

TEST_F(UiLayoutTest, AChainOfTwentyThousandAnchorsIsPlacedInOnePass)
{
    const UIWidgetPtr parent = makeParent(Size(100, 100));
    constexpr int Count = 20000;
    parent->getLayout();
    const UIWidgetPtr first = addChild(parent, Size(5, 2));
    // The unchecked cast relies on a parent without a layout of its own having an anchor layout.
    const UIAnchorLayoutPtr layout = parent->getLayout()->static_self_cast<UIAnchorLayout>();
    // Without this, adding children and anchors could ask for passes over an ever longer chain.
    layout->disableUpdates();
    first->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    UIWidgetPtr last;
    for (int i = 1; i < Count; ++i) {
        // With a height of 2 the bottom row is one below the top, so each link adds one pixel and
        // the last of 20000 widgets lands at 19999.
        last = addChild(parent, Size(5, 2));
        last->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    }
    // Each top on the bottom row of the one before: one pixel further down.
    // Entered anywhere, the walk goes back along the chain to its start.
    layout->enableUpdates();
    layout->update();
    EXPECT_EQ(last->getY(), Count - 1);
    // A long chain must not be mistaken for a loop.
    EXPECT_EQ(loggedErrors(), "");
    parent->destroy();
}

} // namespace
