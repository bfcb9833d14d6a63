// The manager's input dispatch from synthetic window events: clicks, double
// clicks on both sides of their interval, drags and drops, the extra mouse
// buttons, the wheel, keys down the focus chain with the auto-repeat filter,
// the focus chain itself and the lock stack; and handlers that change the
// tree while an event is being offered.
#include "uitesting.h"

#include <support/capture.h>

namespace {

using UiDispatchTest = UiTest;

// A widget `name` under `parent` at (x, y, w, h) that reports the events of
// the list; a handler returns the value of `handled[name .. event]`.
const char* const MakeWidget = R"(
    handled = {}
    function make(name, parent, x, y, w, h)
        local widget = UIWidget.create()
        widget:setId(name)
        parent:addChild(widget)
        widget:setRect({x = x, y = y, width = w, height = h})
        for _, event in ipairs({'onMousePress', 'onMouseRelease', 'onClick', 'onDoubleClick', 'onPressedChange',
                                'onMouseWheel', 'onMouseButtonDown', 'onKeyPress', 'onDragEnter', 'onDragLeave',
                                'onDrop', 'onFocusChange'}) do
            widget[event] = function(self, a, b)
                local arg = type(a) == 'table' and ((a.x or '?') .. ',' .. (a.y or '?')) or tostring(a)
                if type(a) == 'userdata' then arg = a:getId() end
                hear(name .. '.' .. event .. '(' .. arg .. ')')
                return handled[name .. event]
            end
        end
        return widget
    end
    root = g_ui.getRootWidget()
)";

// heard() empties the list it returns, so an expected string covers only the events since the last
// call. The widget spans 10 to 109 on both axes: (20,20) and (21,21) lie on it, (500,500) does
// not. The order of the first string counts, since the whole text is compared.
TEST_F(UiDispatchTest, PressAndReleaseGiveClicksAndDoubleClicksAroundTheirInterval)
{
    run(MakeWidget);
    run("a = make('a', root, 10, 10, 100, 100)");

    press(20, 20);
    release(21, 21);
    // Pressed first, then focused, then told of the press.
    EXPECT_EQ(heard(), "a.onPressedChange(true) a.onFocusChange(true) a.onMousePress(20,20) "
                       "a.onMouseRelease(21,21) a.onClick(21,21) a.onPressedChange(false)");

    // `gap` is the time in ms from the first click's release to the second press. `second` is
    // looked for inside what that press reports, not compared with the whole of it.
    struct Case
    {
        const char* name;
        int gap;
        const char* second;
    };
    const std::vector<Case> cases{
        {"150 ms apart", 150, "a.onDoubleClick(20,20) a.onMousePress(20,20)"},
        {"200 ms apart", 200, "a.onDoubleClick(20,20) a.onMousePress(20,20)"},
        {"201 ms apart", 201, "a.onMousePress(20,20)"},
        {"250 ms apart", 250, "a.onMousePress(20,20)"},
    };
    // Each round makes a full click, steps the clock by the gap and presses again. With a gap of
    // 200 the second press still reports onDoubleClick, ahead of onMousePress; with 201 it reports
    // onMousePress alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a second between this round and the last one's clicks, so that the round's first
        // press can't pair with them as a double click.
        advance(1000);
        press(20, 20);
        release(20, 20);
        heard();
        advance(c.gap);
        press(20, 20);
        // Kept in a variable because two checks read it and a second heard() would return nothing.
        const std::string second = heard();
        EXPECT_NE(second.find(c.second), std::string::npos) << second;
        // The text for 201 and 250 ms also occurs in a double click's report, so finding it proves
        // too little. This check settles on which side of the interval the press fell.
        EXPECT_EQ(second.find("onDoubleClick") != std::string::npos, c.gap <= 200) << second;
        release(20, 20);
        heard();
    }

    // Pressed on a, released outside it: a hears the release first, no click.
    advance(1000);
    press(20, 20);
    heard();
    release(500, 500);
    EXPECT_EQ(heard(), "a.onMouseRelease(500,500) a.onPressedChange(false)");
}

// The drag begins with a left press on `item` and a later move; moveTo itself carries no button.
// What the handlers return from `handled` decides whether the drag starts and who takes the drop.
TEST_F(UiDispatchTest, DragsStartAtTheirDistanceAndDropsAreAcceptedOrRefused)
{
    run(MakeWidget);
    // The key is the widget's name and the event joined without a separator: `itemonDragEnter`
    // makes item's onDragEnter return true. Events without an entry return nil.
    run(R"(
        item = make('item', root, 10, 10, 50, 50)
        item:setDraggable(true)
        handled.itemonDragEnter = true
        slot = make('slot', root, 300, 300, 50, 50)
    )");

    // `move` is the offset from the press at (20,20). The limit lies between 3 and 4 pixels on one
    // axis, and the diagonal shows that the axes count together: neither reaches 4, yet (3,3) is
    // about 4.2 pixels away and starts the drag.
    struct Case
    {
        const char* name;
        Point move;
        bool starts;
    };
    const std::vector<Case> cases{
        {"3 pixels", Point(3, 0), false},
        {"4 pixels", Point(0, 4), true},
        {"a diagonal of 3 and 3", Point(3, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advance(1000);
        press(20, 20);
        moveTo(20 + c.move.x, 20 + c.move.y);
        EXPECT_EQ(g_ui.getDraggingWidget() != nullptr, c.starts);
        // Read in every round, also where no drag starts, so that the press and move reports don't
        // run into the next one.
        const std::string out = heard();
        // The drag starts at the position before the move.
        if (c.starts) {
            EXPECT_NE(out.find("item.onDragEnter(20,20)"), std::string::npos) << out;
        }
        // Ends the press and a drag that may have started; a widget still being dragged would
        // spoil the next round's check for null.
        release(20, 20);
        heard();
    }

    // A drop that the slot accepts and the dragged widget accepts: no click.
    run("handled.slotonDrop = true handled.itemonDragLeave = true");
    advance(1000);
    press(20, 20);
    // One move both passes the drag distance and puts the pointer on `slot`, which spans 300 to
    // 349.
    moveTo(320, 320);
    // Drops the reports of the press and the drag's start, so that the next string holds what the
    // release alone causes.
    heard();
    release(320, 320);
    // The accepted drop takes the place of the release: item hears neither onMouseRelease nor
    // onClick, only that it is no longer pressed.
    EXPECT_EQ(heard(), "slot.onDrop(item) item.onDragLeave(slot) item.onPressedChange(false)");

    // Refused everywhere (the dragged widget itself lies under the point and
    // is offered the drop too): onDragLeave(nil), then the release and the
    // click as usual.
    run("handled.slotonDrop = false handled.itemonDragLeave = false");
    advance(1000);
    press(20, 20);
    // Five pixels are enough to start the drag, while (25,20) is still on `item`, which spans 10
    // to 59. Only a release over the pressed widget can give the click expected below.
    moveTo(25, 20);
    heard();
    release(25, 20);
    EXPECT_EQ(heard(), "item.onDrop(item) item.onDragLeave(nil) item.onMouseRelease(25,20) item.onClick(25,20) "
                       "item.onPressedChange(false)");
}

// These buttons report a press to the widget under the pointer, but none of them makes it the
// pressed widget, so neither onPressedChange nor a click belongs to the expected strings.
TEST_F(UiDispatchTest, ExtraButtonsReachTheFocusChainAndTheWheelNeverPresses)
{
    run(MakeWidget);
    // onMouseButtonDown travels down the focus chain, so `a` has to be focused to hear it. The
    // focus report that this causes is dropped before the table runs.
    run("a = make('a', root, 10, 10, 100, 100) a:focus()");
    heard();

    struct Case
    {
        const char* name;
        Fw::MouseButton button;
        const char* heard;
    };
    // The right button reports only onMousePress. The other three are first offered as a named
    // button, Mouse3 to Mouse5, and then as a press.
    const std::vector<Case> cases{
        {"right", Fw::MouseRightButton, "a.onMousePress(20,20)"},
        {"middle", Fw::MouseMidButton, "a.onMouseButtonDown(Mouse3) a.onMousePress(20,20)"},
        {"extra 1", Fw::MouseXButton1, "a.onMouseButtonDown(Mouse4) a.onMousePress(20,20)"},
        {"extra 2", Fw::MouseXButton2, "a.onMouseButtonDown(Mouse5) a.onMousePress(20,20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(20, 20, c.button);
        EXPECT_EQ(heard(), c.heard);
        EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
        // Let go with the same button that was pressed, and its reports dropped, so that the next
        // row starts with no button down.
        release(20, 20, c.button);
        heard();
    }

    // The wheel carries the middle button and goes past a grab.
    run("b = make('b', root, 300, 300, 50, 50) b:grabMouse()");
    wheel(20, 20, Fw::MouseWheelDown);
    // The whole text is compared: `a`, under the pointer, hears the wheel although `b` holds the
    // grab, and the middle button in the event gives neither onMousePress nor onMouseButtonDown.
    EXPECT_EQ(heard(), "a.onMouseWheel(20,20)");
    EXPECT_TRUE(eval<bool>("g_ui.isMouseGrabbed()"));
}

// A key is offered from the focused leaf up to the root until a handler returns true, and the
// repeat delay is looked up for each widget on the way. The log shows the widget's id and the
// ticks it was told.
TEST_F(UiDispatchTest, KeysGoDownTheFocusChainThroughTheAutoRepeatFilter)
{
    // `handler` is a global holding the id of the widget that takes the key. While it is nil no id
    // equals it, so the key goes on to the root.
    run(R"(
        panel = UIWidget.create() panel:setId('panel') g_ui.getRootWidget():addChild(panel)
        field = UIWidget.create() field:setId('field') panel:addChild(field)
        other = UIWidget.create() other:setId('other') panel:addChild(other)
        for _, w in ipairs({g_ui.getRootWidget(), panel, field, other}) do
            w.onKeyPress = function(self, key, mods, ticks)
                hear(self:getId() .. ':' .. ticks)
                return self:getId() == handler
            end
        end
        field:focus()
        panel:focus()
    )");
    // The focus chain runs root, panel, field.
    ASSERT_TRUE(eval<bool>("panel:isFocused() and field:isFocused() and not other:isFocused()"));

    // The rows share one tree and run in order, and what `setup` changes stays. The last two rows
    // leave `handler` alone and rely on the nil set by the row before them.
    struct Case
    {
        const char* name;
        const char* setup;
        int ticks;
        const char* heard;
    };
    // With the default delay, 100 and 400 ms are dropped and 600 ms passes. Once field has a delay
    // of 50, a repeat at 100 ms reaches field but is still dropped for panel and root, which keep
    // the default.
    const std::vector<Case> cases{
        {"a first press goes leaf first", "handler = nil", 0, "field:0 panel:0 root:0"},
        {"a handler stops it", "handler = 'panel'", 0, "field:0 panel:0"},
        {"repeats below the delay are dropped", "handler = nil", 100, ""},
        {"repeats at 400 ms too", "handler = nil", 400, ""},
        {"repeats after the delay pass", "handler = nil", 600, "field:600 panel:600 root:600"},
        {"a key's own delay lets it repeat earlier", "field:setKeyAutoRepeatDelay(65, 50)", 100, "field:100"},
        {"a disabled focused child is passed over", "field:setKeyAutoRepeatDelay(65, 0) field:disable()", 0,
         "panel:0 root:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.setup);
        keyPress(Fw::KeyA, c.ticks);
        EXPECT_EQ(heard(), c.heard);
    }
}

// Both tables are sequences, not independent cases: each step starts from the state the one before
// it left, so moving or removing a row changes what the later ones should give.
TEST_F(UiDispatchTest, FocusMovesAlongTheChildrenAndTheLockStackGivesEachChildItsOwnFlagBack)
{
    run(R"(
        panel = UIWidget.create() g_ui.getRootWidget():addChild(panel)
        kids = {}
        for _, id in ipairs({'A', 'B', 'C', 'D'}) do
            local w = UIWidget.create() w:setId(id) panel:addChild(w) kids[id] = w
        end
        function focused() local f = panel:getFocusedChild() return f and f:getId() or 'none' end
    )");
    // The lock steps further down use the same struct; there `focused` holds the text expected
    // from enabled().
    struct Step
    {
        const char* code;
        const char* focused;
    };
    // The last argument of focusNextChild decides whether focus wraps: from D, false stays on D
    // and true goes to A. With B not focusable, the next step from A lands on C and the previous
    // one from C on A. Hiding or removing the focused child hands focus to another: D gives way to
    // C, and C to A.
    const std::vector<Step> focusSteps{
        {"kids.C:focus()", "C"},
        {"panel:focusNextChild(1, true)", "D"},
        {"panel:focusNextChild(1, false)", "D"},
        {"panel:focusNextChild(1, true)", "A"},
        {"kids.B:setFocusable(false) panel:focusNextChild(1, false)", "C"},
        {"panel:focusPreviousChild(1, true)", "A"},
        {"panel:focusPreviousChild(1, true)", "D"},
        {"kids.D:hide()", "C"},
        {"panel:removeChild(kids.C) kids.C:destroy()", "A"},
        {"panel:focusChild(nil, 1)", "none"},
    };
    for (const Step& step : focusSteps) {
        SCOPED_TRACE(step.code);
        run(step.code);
        EXPECT_EQ(eval<std::string>("focused()"), step.focused);
    }

    // Starts the lock steps from three new children. enabled() writes a letter for a child whose
    // own flag is on and a dash otherwise. C is disabled before the first lock, so the steps can
    // show that unlocking doesn't switch it on.
    run(R"(
        panel:destroyChildren()
        for _, id in ipairs({'A', 'B', 'C'}) do
            local w = UIWidget.create() w:setId(id) panel:addChild(w) kids[id] = w
        end
        function enabled()
            local s = ''
            for _, id in ipairs({'A', 'B', 'C'}) do s = s .. (kids[id]:isExplicitlyEnabled() and id or '-') end
            return s
        end
        kids.C:disable()
    )");
    // Locking a child leaves only that one enabled. Locking A a second time moves it back to the
    // top instead of adding an entry: a single unlock then uncovers B. After the last unlock A and
    // B are on again, while C stays off as the script left it, which gives "AB-".
    const std::vector<Step> lockSteps{
        {"panel:lockChild(kids.A)", "A--"},   {"panel:lockChild(kids.B)", "-B-"},   {"panel:lockChild(kids.A)", "A--"},
        {"panel:unlockChild(kids.A)", "-B-"}, {"panel:unlockChild(kids.B)", "AB-"},
    };
    for (const Step& step : lockSteps) {
        SCOPED_TRACE(step.code);
        run(step.code);
        EXPECT_EQ(eval<std::string>("enabled()"), step.focused);
    }
    EXPECT_FALSE(eval<bool>("panel:isChildLocked(kids.A) or panel:isChildLocked(kids.B)"));
    // A button disabled by a script while a modal is up stays disabled after it.
    run("panel:lockChild(kids.C) kids.B:disable() panel:unlockChild(kids.C)");
    // A gets its flag back, B keeps the disable made during the lock, and C returns to the
    // disabled state it had before it was locked.
    EXPECT_EQ(eval<std::string>("enabled()"), "A--");
}

// Each handler changes the tree from inside the press that called it. The press must still reach
// `box`, and a later release and click must cope with what is left of the tree.
TEST_F(UiDispatchTest, HandlersThatChangeTheTreeDuringAnEventNeverBreakTheDispatch)
{
    run(MakeWidget);
    // `heard` is looked for inside the first press's report, which opens with the pressed and
    // focus changes. `topClicked` tells whether `top` hears a click from the release or from the
    // full click after it.
    struct Case
    {
        const char* name;
        const char* setup;
        const char* heard; // what the first press ends with
        bool topClicked;
    };
    // `back` lies under `top` but is its sibling, so the press goes from `top` straight to the
    // parent `box` and `back` isn't told of it, even when `top` destroys itself and focus moves to
    // `back`. That is also the one row in which no click may follow.
    const std::vector<Case> cases{
        {"the pressed widget destroys itself on press",
         "top.onMousePress = function(self) hear('top.press') self:destroy() end",
         "top.press top.onFocusChange(false) back.onFocusChange(true) box.onMousePress(20,20)", false},
        {"a handler destroys the widget behind it",
         "top.onMousePress = function(self) hear('top.press') back:destroy() end", "top.press box.onMousePress(20,20)",
         true},
        {"a handler reparents itself", "top.onMousePress = function(self) hear('top.press') back:addChild(self) end",
         "top.press top.onFocusChange(false) back.onFocusChange(true) box.onMousePress(20,20)", true},
        {"a handler hides its parent", "top.onMousePress = function(self) hear('top.press') box:hide() end",
         "top.press box.onMousePress(20,20)", true},
        {"a failing handler is logged and the press goes on",
         "top.onMousePress = function(self) hear('top.press') error('broken handler') end",
         "top.press box.onMousePress(20,20)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `back` and `top` have the same rectangle; `top` is added later and so lies above and
        // takes the press. The three are built again for each row because the row's end destroys
        // them.
        run(R"(
            box = make('box', root, 0, 0, 200, 200)
            back = make('back', box, 10, 10, 100, 100)
            top = make('top', box, 10, 10, 100, 100)
        )");
        // Has to follow make(), whose own onMousePress it replaces. That is why the log shows
        // `top.press` instead of `top.onMousePress(20,20)`.
        run(c.setup);
        advance(1000);
        // Collects what is printed while the press runs; the row with the failing handler looks
        // for its error message there.
        const std::string out = stdoutOf([&] { press(20, 20); });
        const std::string pressed = heard();
        EXPECT_NE(pressed.find(c.heard), std::string::npos) << pressed;
        // The release ends the press that changed the tree, and a complete click follows. In the
        // first row `top` is already destroyed, so neither of them may click it.
        const std::string released = stdoutOf([&] {
            release(20, 20);
            press(20, 20);
            release(20, 20);
        });
        const std::string rest = heard();
        EXPECT_EQ(rest.find("top.onClick") != std::string::npos, c.topClicked) << rest;
        if (std::string(c.name).find("failing") != std::string::npos) {
            EXPECT_NE(out.find("broken handler"), std::string::npos) << out;
        }
        run("box:destroy()");
        // Runs the calls that destroying the box has deferred and that are already due, before the
        // next row builds widgets with the same names.
        poll();
    }
}

// Counts its clicks natively, so that a click after its handlers are gone
// still shows.
class ClickCounter : public UIWidget
{
public:
    // Counts before it hands the click on, so the number doesn't depend on what the base class
    // does with it or returns.
    bool onClick(const Point& mousePos) override
    {
        ++clicks;
        return UIWidget::onClick(mousePos);
    }
    int clicks = 0;
};

// The first half checks the script events and the manager's pressed and grab roles. The second
// repeats the destruction with a native counter, since a destroyed widget's Lua handlers can't
// report a click.
TEST_F(UiDispatchTest, DestroyingThePressedWidgetFiresNoClickAndHandsEveryRoleBack)
{
    run(MakeWidget);
    // The widget covers (0, 0), where the manager's hand-back would click it.
    run("a = make('a', root, 0, 0, 100, 100) a:grabMouse() a:grabKeyboard()");
    press(0, 0);
    heard();
    run("a:destroy()");
    // Losing focus is the only thing the script hears: no release, no click and no
    // onPressedChange.
    EXPECT_EQ(heard(), "a.onFocusChange(false)");
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    EXPECT_FALSE(eval<bool>("g_ui.isMouseGrabbed() or g_ui.isKeyboardGrabbed()"));
    // The button is still down from the press above. With no pressed widget left, its release must
    // reach nobody.
    release(0, 0);
    EXPECT_EQ(heard(), "");

    // This pointer keeps the object alive after destroy(), so that its count can still be read
    // below.
    const auto counter = stdext::shared_object_ptr<ClickCounter>(new ClickCounter);
    g_ui.getRootWidget()->addChild(counter);
    counter->setRect(Rect(0, 0, 100, 100));
    press(0, 0);
    // An assertion that ends the test: if the counter weren't the pressed widget, a count of zero
    // after destroy() would prove nothing.
    ASSERT_EQ(g_ui.getPressedWidget(), counter);
    counter->destroy();
    EXPECT_EQ(counter->clicks, 0);
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
}

} // namespace
