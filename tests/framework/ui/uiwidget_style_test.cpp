// Styles from QZML text applied to widgets: state blocks switched by real
// input through g_ui, what they revert, the script forms "!key", "@name" and
// "&name", the deferral of a style update asked for during an application,
// and malformed styles that are logged while the widget stays usable.
#include "uitesting.h"

#include <framework/luaengine/luainterface.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/qzml/qzmlnode.h>

#include <sstream>

namespace {

// Gives a test a widget that both C++ and scripts hold. The tests feed styles to it, switch its
// states by mouse input or setters, let poll deliver what was queued, and read back properties,
// Lua fields and the log.
class UiStyleTest : public UiTest
{
protected:
    // A 100 x 40 widget "w" at (10, 10) in the root, known to scripts as w.
    UIWidgetPtr makeWidget()
    {
        // ticks counts how often a script value was evaluated: a field set to tick() shows the
        // number of the evaluation that wrote it. Another call rebinds w and starts the count
        // again.
        run(R"(
            w = UIWidget.create()
            w:setId('w')
            g_ui.getRootWidget():addChild(w)
            w:setRect({x = 10, y = 10, width = 100, height = 40})
            ticks = 0
            function tick() ticks = ticks + 1 return ticks end
        )");
        // The expression leaves the widget on the Lua stack, and the pop both takes it off and
        // turns it into the C++ pointer.
        g_lua.evaluateExpression("w");
        return g_lua.polymorphicPop<UIWidgetPtr>();
    }
};

TEST_F(UiStyleTest, StateBlocksFollowHoverPressAndCheckAndRevertWhatTheBaseStyleHas)
{
    const UIWidgetPtr w = makeWidget();
    run("w.onStyleApply = function(self, name) hear(name) end");
    // Of the blocks below, $ has no condition and $!nonsense denies an unknown state, so both hold
    // in every step. $nonsense does not hold in any, or the opacity would be 0.1.
    w->setStyleFromNode(styleOf(R"(Button
  focusable: false
  opacity: 1
  rotation: 0
  $!checked
    &uncheckedMark: tick()
  $hover
    opacity: 0.5
  $hover !pressed
    rotation: 10
  $hover pressed
    size: 50 20
  $nonsense
    opacity: 0.1
  $!nonsense
    &always: true
  $
    &empty: 'applies'
)"));

    struct Step
    {
        const char* name;
        std::function<void()> act;
        const char* heard;
        float opacity;
        float rotation;
        int width;
        int uncheckedMark;
    };
    // Steps build on one another, and the mark counts applications made while the widget is
    // unchecked: 1 when styled, 2 to 4 through hover, press and release, no change while checked,
    // 5 after unchecking. The press shrinks the widget to 50x20 at 10,10, which still holds the
    // point 20,20, so the release happens over it.
    const std::vector<Step> steps{
        {"styled", [] {}, "Button $", 1.0f, 0.0f, 100, 1},
        {"hovered", [&] { moveTo(20, 20); }, "$", 0.5f, 10.0f, 100, 2},
        // The rotation goes back to the base's; the size, which the base
        // lacks, stays.
        {"pressed", [&] { press(20, 20); }, "$", 0.5f, 0.0f, 50, 3},
        {"released", [&] { release(20, 20); }, "$", 0.5f, 10.0f, 50, 4},
        {"checked", [&] { w->setChecked(true); }, "$", 0.5f, 10.0f, 50, 4},
        {"left", [&] { moveTo(700, 500); }, "$", 1.0f, 0.0f, 50, 4},
        {"unchecked", [&] { w->setChecked(false); }, "$", 1.0f, 0.0f, 50, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        poll();
        EXPECT_EQ(heard(), step.heard);
        EXPECT_FLOAT_EQ(w->getOpacity(), step.opacity);
        EXPECT_FLOAT_EQ(w->getRotation(), step.rotation);
        EXPECT_EQ(w->getWidth(), step.width);
        EXPECT_EQ(eval<int>("w.uncheckedMark"), step.uncheckedMark);
        EXPECT_TRUE(eval<bool>("w.always"));
        EXPECT_EQ(eval<std::string>("w.empty"), "applies");
    }
    EXPECT_EQ(loggedErrors(), "");
}

TEST_F(UiStyleTest, ScriptFormsRunUnderTheirChunkNamesAndHandlersComeOnlyWithTheFirstApplication)
{
    const UIWidgetPtr w = makeWidget();
    const QZMLNodePtr style = styleOf(R"(Button
  !opacity: 1 / 4
  @onClick: hear('base click') return true
  &counter: tick()
  &where: debug.getinfo(1, 'S').source
  $hover
    @onClick: hear('hover click') return true
    &counter: tick() * 10
)");
    w->setStyleFromNode(style);
    // The expression's value replaced it in the node: applied again, the
    // node keeps it.
    EXPECT_FLOAT_EQ(w->getOpacity(), 0.25f);
    ASSERT_TRUE(style->get("opacity"));
    EXPECT_EQ(style->get("opacity")->value(), "0.25");
    EXPECT_FALSE(style->get("!opacity"));
    // The chunk name carries the node's source, its line and its key; &where is the fifth line of
    // the style, counting Button as the first.
    EXPECT_EQ(eval<std::string>("w.where"), "@test.qzui:5: [&where]");
    EXPECT_EQ(eval<int>("w.counter"), 1);

    moveTo(20, 20);
    // The second evaluation, times ten; the first was the base's own.
    EXPECT_EQ(eval<int>("w.counter"), 20);
    press(20, 20);
    release(20, 20);
    // Hovering applied the block, yet its @onClick did not replace the base's handler, which is
    // the one that hears the click.
    EXPECT_EQ(heard(), "base click");
    // Pressed and released, the block applied twice more; leaving reverts
    // the counter to the base's expression, evaluated anew.
    moveTo(700, 500);
    // Press and release made evaluations 3 and 4 in the hover block; the base's is the fifth,
    // without the factor of ten.
    EXPECT_EQ(eval<int>("w.counter"), 5);

    // A node without keys changes nothing and raises nothing.
    run("w.onStyleApply = function() hear('applied') end");
    w->applyStyle(QZMLNode::create("Empty"));
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(loggedErrors(), "");
}

TEST_F(UiStyleTest, AStyleUpdateAskedForDuringAnApplicationRunsAfterItFromTheDispatcher)
{
    const UIWidgetPtr w = makeWidget();
    w->setStyleFromNode(styleOf(R"(Button
  $on
    opacity: 0.5
  $!on
    opacity: 1
)"));
    // The handler flips a state on every application: each application
    // queues the next instead of nesting it, so the flipping goes on one
    // dispatcher pass at a time and the last state's style is the one shown.
    run(R"(
        applications = 0
        w.onStyleApply = function(self)
            applications = applications + 1
            self:setOn(not self:isOn())
        end
    )");
    // The $on style is applied first and the handler then turns the state off, so for now the
    // opacity shows on while isOn says off.
    w->setOn(true);
    EXPECT_EQ(eval<int>("applications"), 1);
    EXPECT_FLOAT_EQ(w->getOpacity(), 0.5f);
    EXPECT_TRUE(!w->isOn());
    poll();
    const int afterPoll = eval<int>("applications");
    EXPECT_GT(afterPoll, 1);
    // The upper bound shows that one poll gets through a limited number of passes, although each
    // asks for another.
    EXPECT_LT(afterPoll, 1000);
    // The handler flips the state after the style is in place, so the opacity belongs to the
    // opposite of the current state.
    EXPECT_FLOAT_EQ(w->getOpacity(), w->isOn() ? 1.0f : 0.5f);

    // With the handler gone, the update still queued runs without another flip, and style and
    // state agree.
    run("w.onStyleApply = nil");
    poll();
    EXPECT_FLOAT_EQ(w->getOpacity(), w->isOn() ? 0.5f : 1.0f);
}

TEST_F(UiStyleTest, AMalformedStyleIsLoggedWithItsNodeAndTheWidgetStaysUsable)
{
    struct Case
    {
        const char* name;
        const char* style;
        const char* logged;
        // The script fields come before every other key.
        float opacity = 0.5f;
    };
    // A failing key stops those after it: opacity, written before it, holds, and height: 7 does
    // not. In the third case the failing script field runs ahead of opacity, which therefore stays
    // at its default of 1.
    const std::vector<Case> cases{
        {"a value of the wrong kind", "Button\n  opacity: 0.5\n  width: wide\n  height: 7\n",
         "failed to apply style to widget 'w': QZML error in 'test.qzui:3': failed to cast node value 'wide' to type "
         "'int'"},
        {"a bad anchor", "Button\n  opacity: 0.5\n  anchors.left: parent\n  height: 7\n",
         "failed to apply style to widget 'w': QZML error in 'test.qzui:3': invalid anchor description"},
        {"a Lua error in a field", "Button\n  opacity: 0.5\n  &broken: nil + 1\n  height: 7\n",
         "failed to apply style to widget 'w': LUA ERROR:\ntest.qzui:3: [&broken]:1: attempt to perform arithmetic on "
         "a nil value",
         1.0f},
        {"a bad layout", "Button\n  opacity: 0.5\n  layout: spiral\n  height: 7\n",
         "failed to apply style to widget 'w': QZML error in 'test.qzui:3': cannot determine layout type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr w = makeWidget();
        w->setStyleFromNode(styleOf(c.style));
        const std::string logged = loggedErrors();
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        // The keys before the failing one hold; the ones after it do not.
        EXPECT_FLOAT_EQ(w->getOpacity(), c.opacity);
        EXPECT_EQ(w->getHeight(), 40);
        w->setStyleFromNode(styleOf("Button\n  height: 9\n"));
        EXPECT_EQ(w->getHeight(), 9);
        // The next case makes another widget with the same id in the same root.
        w->destroy();
    }
}

TEST_F(UiStyleTest, AnUnknownStyleNameIsLoggedAndAWidgetClassNameIsAStyle)
{
    const UIWidgetPtr w = makeWidget();
    w->setStyle("Nowhere");
    EXPECT_NE(loggedErrors().find("unable to retrieve style 'Nowhere': not a defined style"), std::string::npos);
    EXPECT_EQ(w->getStyleName(), "");
    // No style of this name was imported here; the name of the widget class is enough.
    w->setStyle("UIButton");
    EXPECT_EQ(w->getStyleName(), "UIButton");
    EXPECT_EQ(g_ui.getStyleClass("UIButton"), "UIButton");

    g_ui.importStyleFromQZML(styleOf("Panel < UIWidget\n  opacity: 0.75\n  $hover\n    opacity: 1\n"));
    w->setStyle("Panel");
    EXPECT_FLOAT_EQ(w->getOpacity(), 0.75f);
    // A private copy: changing the registered style changes no widget.
    g_ui.getStyle("Panel")->get("opacity")->setValue("0.1");
    // Going over the widget and off again applies $hover and then returns to the base value. That
    // comes from the widget's own copy, hence 0.75 rather than 0.1.
    moveTo(20, 20);
    moveTo(700, 500);
    EXPECT_FLOAT_EQ(w->getOpacity(), 0.75f);

    // The merged value wins over Panel's, but the merged node's name, Extra, is not taken over.
    w->mergeStyle(styleOf("Extra\n  opacity: 0.3\n"));
    EXPECT_EQ(w->getStyleName(), "Panel");
    EXPECT_EQ(w->getStyle()->get("opacity")->value(), "0.3");
}

TEST_F(UiStyleTest, IndexStatesFollowTheChildList)
{
    const UIWidgetPtr parent = makeWidget();
    std::vector<UIWidgetPtr> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(UIWidget::create());
        parent->addChild(children.back());
    }
    struct Expected
    {
        bool first, middle, last, alternate;
    };
    // Alternate starts with the first child, so the first and third have it. The states must be
    // kept up as children are added: the first child was also the last until the second came.
    const std::vector<Expected> expected{
        {true, false, false, true}, {false, true, false, false}, {false, false, true, true}};
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->isFirst(), expected[i].first);
        EXPECT_EQ(children[i]->isMiddle(), expected[i].middle);
        EXPECT_EQ(children[i]->isLast(), expected[i].last);
        EXPECT_EQ(children[i]->isAlternate(), expected[i].alternate);
    }
}

TEST_F(UiStyleTest, AHoveredWidgetHiddenAndShownInOneTurnHearsThatItIsVisibleAndIsBoundAgain)
{
    const UIWidgetPtr parent = makeWidget();
    const UIWidgetPtr inner = UIWidget::create();
    parent->addChild(inner);
    inner->setRect(Rect(20, 20, 20, 10));
    moveTo(25, 25);
    ASSERT_TRUE(inner->isHovered());
    run(R"(
        inner = w:getFirstChild()
        w.onVisibilityChange = function(self, visible) hear('w ' .. tostring(visible)) end
        inner.onVisibilityChange = function(self, visible) hear('inner ' .. tostring(visible)) end
    )");

    struct Case
    {
        const char* name;
        UIWidgetPtr toggled;
        const char* heard;
    };
    // The child hears of the change before the parent that was hidden or shown.
    const std::vector<Case> cases{
        {"the hovered widget", inner, "inner false inner true"},
        {"its parent", parent, "inner false w false inner true w true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before hid the widget under the pointer, so the mouse is moved in again, and
        // whatever is still queued or heard is drained before the toggling starts.
        moveTo(25, 25);
        poll();
        heard();
        c.toggled->hide();
        // Outside the parent: showing it binds it back inside.
        inner->setRect(Rect(5, 20, 20, 10));
        c.toggled->show();
        EXPECT_EQ(heard(), c.heard);
        // The left edge at 5 lay outside the parent, which starts at 10, so binding moved it to
        // 10.
        EXPECT_EQ(inner->getX(), 10);
        inner->setRect(Rect(20, 20, 20, 10));
    }
}

TEST_F(UiStyleTest, AHandlerThatAppliesItsStyleAgainEndsInALoggedError)
{
    const UIWidgetPtr w = makeWidget();
    // applyStyle called from the handler nests at once, unlike the state updates, which are
    // queued, so the handler re-enters itself until the limit on nested script calls stops it.
    run(R"(
        depth = 0
        w.onStyleApply = function(self, name, node)
            depth = depth + 1
            self:applyStyle({opacity = 0.5})
        end
    )");
    w->applyStyle(styleOf("Button\n  opacity: 0.75\n"));
    // The range shows that the recursion is cut off, without tying the test to the exact limit.
    EXPECT_GT(eval<int>("depth"), 10);
    EXPECT_LT(eval<int>("depth"), 1000);
    EXPECT_NE(loggedErrors().find("script calls nested too deeply"), std::string::npos);
    run("w.onStyleApply = nil");
    w->applyStyle(styleOf("Button\n  opacity: 0.25\n"));
    EXPECT_FLOAT_EQ(w->getOpacity(), 0.25f);
}

TEST_F(UiStyleTest, ManyStyleUpdatesAskedForDuringOneApplicationGiveOneLaterApplication)
{
    const UIWidgetPtr w = makeWidget();
    // Each of the nine calls changes the state, and the last, i = 9, is odd, so the widget ends up
    // on and the later application gives 0.5. From the second application on the handler changes
    // nothing, so the third is the last.
    run(R"(
        applications = 0
        w.onStyleApply = function(self)
            applications = applications + 1
            if applications == 1 then
                for i = 1, 9 do self:setOn(i % 2 == 1) end
            end
        end
    )");
    w->setStyleFromNode(styleOf("Button\n  opacity: 1\n  $on\n    opacity: 0.5\n"));
    // The node itself, which asks nine times, then its state style.
    EXPECT_EQ(eval<int>("applications"), 2);
    poll();
    EXPECT_EQ(eval<int>("applications"), 3);
    poll();
    EXPECT_EQ(eval<int>("applications"), 3);
    EXPECT_FLOAT_EQ(w->getOpacity(), 0.5f);
}

} // namespace
