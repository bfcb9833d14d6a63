// The widget tree: the z-index rule of every insertion and move, refusals
// that leave the tree as it was, and destruction with the manager's delayed
// release.
#include "uitesting.h"

#include <support/capture.h>

#include <functional>

namespace {

// The z-index is set while the widget has no parent, so it is the insertion that has to sort it.
// Set after addChild, it would exercise the reordering done by setZIndex instead.
UIWidgetPtr widget(const std::string& id, int zIndex = 0)
{
    UIWidgetPtr w = UIWidget::create();
    w->setId(id);
    w->setZIndex(zIndex);
    return w;
}

// Joins the ids of the direct children, first to last, with single spaces, so a whole order
// compares as one string such as "a b c". A parent without children gives "", and grandchildren
// are not visited.
std::string order(const UIWidgetPtr& parent)
{
    std::string ids;
    for (const UIWidgetPtr& child : parent->children())
        ids += (ids.empty() ? "" : " ") + child->getId();
    return ids;
}

using UiTreeTest = UiTest;

// Positions count from 1, and negative ones from the end: with three children, -1 is the place of
// c and -3 the place of a. A position is the furthest a widget may go, and a child with a higher
// z-index stops it earlier: a with z 0 moved to 3 ends at 2, before c with z 5. Lower z-indexes
// after it do not push it on, so w with z 5 inserted at 1 stays first.
TEST_F(UiTreeTest, InsertionsAndMovesFollowTheZIndexRule)
{
    struct Case
    {
        const char* name;
        // The children come as pointers because lowerChild, raiseChild and moveChildToIndex take
        // the child itself; a case leaves the parameters it does not use unnamed.
        std::function<void(UIWidget& parent, UIWidgetPtr a, UIWidgetPtr b, UIWidgetPtr c)> change;
        const char* order;
    };
    // Every case starts from a, b, c with z-indexes 0, 0, 5.
    const std::vector<Case> cases{
        {"added z 0 goes before the higher z", [](UIWidget& p, auto, auto, auto) { p.addChild(widget("w")); },
         "a b w c"},
        {"added z 5 goes on top of its equals", [](UIWidget& p, auto, auto, auto) { p.addChild(widget("w", 5)); },
         "a b c w"},
        {"insert at 1 with z 5 goes first", [](UIWidget& p, auto, auto, auto) { p.insertChild(1, widget("w", 5)); },
         "w a b c"},
        {"insert at 0 appends within the rule", [](UIWidget& p, auto, auto, auto) { p.insertChild(0, widget("w")); },
         "a b w c"},
        {"insert at -1 goes before the last", [](UIWidget& p, auto, auto, auto) { p.insertChild(-1, widget("w", 5)); },
         "a b w c"},
        {"insert at -3 goes first", [](UIWidget& p, auto, auto, auto) { p.insertChild(-3, widget("w")); }, "w a b c"},
        {"insert past the end appends", [](UIWidget& p, auto, auto, auto) { p.insertChild(100, widget("w", 9)); },
         "a b c w"},
        {"insert at 3 may go before a lower z", [](UIWidget& p, auto, auto, auto) { p.insertChild(3, widget("w", 7)); },
         "a b w c"},
        {"a raised z moves to the end", [](UIWidget&, auto a, auto, auto) { a->setZIndex(10); }, "b c a"},
        {"a negative z moves to the front", [](UIWidget&, auto, auto, auto c) { c->setZIndex(-1); }, "c a b"},
        {"lower ignores the z", [](UIWidget& p, auto, auto, auto c) { p.lowerChild(c); }, "c a b"},
        {"raise after lower puts it back",
         [](UIWidget& p, auto, auto, auto c) {
             // c starts as the last child, so raising it alone would change nothing and would pass
             // even if raiseChild did no work. Lowering it first gives "c a b", from which the
             // raise has to restore "a b c".
             p.lowerChild(c);
             p.raiseChild(c);
         },
         "a b c"},
        {"move to 1 may go in front of lower z", [](UIWidget& p, auto, auto, auto c) { p.moveChildToIndex(c, 1); },
         "c a b"},
        {"move to 3 stops before a higher z", [](UIWidget& p, auto a, auto, auto) { p.moveChildToIndex(a, 3); },
         "b a c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own parent and children, because the changes alter both order and
        // z-indexes and would otherwise shift the start of the next case.
        const UIWidgetPtr parent = widget("parent");
        g_ui.getRootWidget()->addChild(parent);
        const UIWidgetPtr a = widget("a"), b = widget("b"), cc = widget("c", 5);
        parent->addChild(a);
        parent->addChild(b);
        parent->addChild(cc);
        c.change(*parent, a, b, cc);
        EXPECT_EQ(order(parent), c.order);
        // Takes the finished case off the root together with its children, so parents with the
        // same id do not pile up there.
        parent->destroy();
    }
}

TEST_F(UiTreeTest, RefusedChangesLeaveTheTreeAsItWas)
{
    // The chain root, parent, child, grandchild is deep enough for both direct and indirect loops.
    // With child as the one entry in parent's list, 1 is the sole valid index, so 0 and 2 test
    // both edges of moveChildToIndex.
    const UIWidgetPtr parent = widget("parent");
    const UIWidgetPtr child = widget("child");
    const UIWidgetPtr grandchild = widget("grandchild");
    g_ui.getRootWidget()->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        const char* logged;
    };
    // All cases act on the same tree through captured references and run one after another. That
    // works because a refusal changes nothing; a case that did alter the tree would make the later
    // ones fail too.
    const std::vector<Case> cases{
        {"a widget into itself", [&] { parent->addChild(parent); }, "into itself or into one of its own descendants"},
        {"a widget into its grandchild", [&] { grandchild->addChild(parent); }, "its own descendants"},
        {"an insert into a descendant", [&] { child->insertChild(1, parent); }, "its own descendants"},
        {"a parent set to a descendant", [&] { parent->setParent(grandchild); }, "its own descendants"},
        {"a child added twice", [&] { parent->addChild(child); }, "attempt to add a child again into a UIWidget"},
        {"a null child", [&] { parent->addChild(nullptr); }, "attempt to add a null child into a UIWidget"},
        {"a foreign child removed", [&] { parent->removeChild(grandchild); },
         "attempt to remove an unknown child from a UIWidget"},
        {"a move to index 0", [&] { parent->moveChildToIndex(child, 0); }, "moving child to index 0 on parent"},
        {"a move past the end", [&] { parent->moveChildToIndex(child, 2); }, "moving child to index 2 on parent"},
        {"a foreign child locked", [&] { parent->lockChild(grandchild); }, "cannot find child"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = stdoutOf(c.change);
        EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        // Both directions of the links are checked: the parent pointer upwards and the child lists
        // downwards. A child wrongly added a second time would show as "child child".
        EXPECT_EQ(parent->getParent(), g_ui.getRootWidget());
        EXPECT_EQ(order(parent), "child");
        EXPECT_EQ(order(child), "grandchild");
        EXPECT_EQ(grandchild->getChildCount(), 0);
    }
    // The loops a refused insertion would have made: every walk still ends.
    EXPECT_EQ(grandchild->getRootParent(), g_ui.getRootWidget());
    // The three are parent, child and grandchild, so the count also relies on the root holding
    // nothing else.
    EXPECT_EQ(g_ui.getRootWidget()->recursiveGetChildren().size(), 3u);
}

TEST_F(UiTreeTest, AWidgetWithoutAStyleHasAnEmptyStyleName)
{
    const UIWidgetPtr widget = UIWidget::create();
    EXPECT_EQ(widget->getStyleName(), "");
    widget->destroy();
    EXPECT_EQ(eval<std::string>("g_ui.getRootWidget():getStyleName()"), "");
}

TEST_F(UiTreeTest, DestructionRunsChildrenFirstAndTheReleaseWaitsForTwoCollections)
{
    // Every widget gets an onDestroy handler that reports its id, so the order of destruction can
    // be read back as text. Only panel is a script global; left is local to this chunk and the
    // leaves are not kept in variables.
    run(R"(
        local function make(id, parent)
            local w = UIWidget.create()
            w:setId(id)
            w.onDestroy = function(self) hear('destroy ' .. self:getId()) end
            parent:addChild(w)
            return w
        end
        panel = make('panel', g_ui.getRootWidget())
        local left = make('left', panel)
        make('leftleaf', left)
        make('right', panel)
    )");
    const UIWidgetPtr panel = g_ui.getRootWidget()->getChildById("panel");
    ASSERT_TRUE(panel);
    // This pointer outlives the destruction on purpose: its use count shows later who else still
    // holds the widget.
    const UIWidgetPtr leaf = panel->recursiveGetChildById("leftleaf");

    // Clearing the global drops the script's own reference, which would otherwise keep panel in
    // use whatever the manager does.
    run("panel:destroy() panel = nil");
    EXPECT_EQ(heard(), "destroy leftleaf destroy left destroy right destroy panel");
    EXPECT_TRUE(panel->isDestroyed());
    EXPECT_EQ(panel->getChildCount(), 0);
    EXPECT_EQ(g_ui.getRootWidget()->getChildCount(), 0);
    // Every widget of the subtree waits; one destroyed while the first check
    // waits joins the same queue.
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 4u);
    run("local w = UIWidget.create() g_ui.getRootWidget():addChild(w) w:destroy()");
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 5u);

    // The handlers went with the destruction; a second destroy only warns
    // and tells the manager again.
    EXPECT_NE(stdoutOf([&] { panel->destroy(); }).find("attempt to destroy widget 'panel' two times"),
              std::string::npos);
    // Reading with heard() above also emptied the record, so "" means that no handler ran again.
    EXPECT_EQ(heard(), "");
    // The queue counts destroy calls and not distinct widgets: panel is in it twice, which makes 4
    // + 1 + 1 = 6.
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 6u);

    advance(990);
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 6u) << "the check runs 1000 ms after the first destruction";
    // 990 + 20 = 1010 ms passes the 1000 ms mark. The manager's list is then empty, but the
    // widgets are not free yet: they have been handed on to the event of the second collection.
    advance(20);
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 0u);
    EXPECT_GT(leaf->getUseCount(), 1) << "held by the second collection's event";
    // Once that event has run, the use count of 1 is the test's own pointer.
    advance(20);
    EXPECT_EQ(leaf->getUseCount(), 1) << "released after both collections";

    // A widget destroyed after the check ran waits 1000 ms of its own.
    run("local w = UIWidget.create() g_ui.getRootWidget():addChild(w) w:destroy()");
    advance(500);
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 1u);
    advance(510);
    EXPECT_EQ(g_ui.getDestroyedWidgetCount(), 0u);
}

TEST_F(UiTreeTest, ReparentingMovesAChildBetweenListsAndLayouts)
{
    const UIWidgetPtr first = widget("first"), second = widget("second"), child = widget("child");
    g_ui.getRootWidget()->addChild(first);
    g_ui.getRootWidget()->addChild(second);
    first->addChild(child);
    // setParent has to take the child out of the old list as well as add it to the new one; the
    // next lines check both lists and the parent pointer.
    child->setParent(second);
    EXPECT_EQ(order(first), "");
    EXPECT_EQ(order(second), "child");
    EXPECT_EQ(child->getParent(), second);
    // addChild on a widget that has another parent moves it in the same way. It is refused only
    // when the widget is already a child of this same parent.
    first->addChild(child);
    EXPECT_EQ(order(first), "child");
    EXPECT_EQ(order(second), "");

    // destroyChildren empties the list and destroys every child.
    first->destroyChildren();
    EXPECT_EQ(first->getChildCount(), 0);
    EXPECT_TRUE(child->isDestroyed());
}

} // namespace
