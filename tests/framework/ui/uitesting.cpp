/*
 * Gives each test its own Lua state and user interface, and turns calls such as press() or
 * keyPress() into window events passed straight to g_ui.onInputEvent(). Scripts append to the Lua
 * table `heard`, which heard() reads and empties. Time comes from one counter shared by the tests,
 * and moving it also polls the dispatcher, which is when deferred calls run. SetUp() needs Lua and
 * the bindings before g_ui; TearDown() ends g_ui first and Lua last, with the deferred calls run
 * in between.
 */
#include "uitesting.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/inputevent.h>
#include <framework/platform/platformwindow.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/ui/uibindings.h>

#include <sstream>

namespace {

// The dispatcher and the clock outlive a test: time only goes forward.
ticks_t s_millis = 1'000'000;

} // namespace

std::string rectText(const Rect& rect)
{
    return describeRect(rect);
}

void UiTest::SetUp()
{
    // The counter is in milliseconds and the clock takes microseconds.
    g_clock.update(s_millis * 1000);
    g_lua.init();
    registerUiBindings();
    run("heard = {} function hear(text) heard[#heard + 1] = tostring(text) end");
    g_ui.init();
    g_ui.resize(Size(800, 600));
    // The callback holds a pointer to this fixture, so TearDown() has to take it away before the
    // fixture is gone.
    g_logger.setOnLog([this](Fw::LogLevel level, const std::string& message, int64) {
        if (level == Fw::LogError)
            m_errors.push_back(message);
    });
    poll();
}

void UiTest::TearDown()
{
    g_logger.setOnLog({});
    g_ui.terminate();
    // The delayed release of destroyed widgets and every other deferred call.
    advance(5000);
    // A call run by the first step may schedule another; the second step lets that become due
    // while Lua still exists.
    advance(5000);
    g_lua.clearStack();
    g_lua.terminate();
}

QZMLNodePtr UiTest::styleOf(const std::string& text)
{
    std::istringstream in(text);
    // Takes the first top-level node, so the text must contain at least one.
    return QZMLDocument::parse(in, "test.qzui")->children().front();
}

void UiTest::run(const std::string& code)
{
    try {
        g_lua.loadBuffer(code, "=test");
        g_lua.safeCall(0, 0);
    } catch (const LuaException& e) {
        // Records a failure without leaving the test, so the lines after a broken script still
        // run. eval() has no such catch, and its errors pass on to the caller.
        ADD_FAILURE() << e.what();
    }
}

template<typename T> T UiTest::eval(const std::string& expression)
{
    g_lua.evaluateExpression(expression);
    return g_lua.polymorphicPop<T>();
}
// The template's body is in this file alone, so another result type needs its own line here or its
// callers won't link.
template bool UiTest::eval<bool>(const std::string&);
template int UiTest::eval<int>(const std::string&);
template std::string UiTest::eval<std::string>(const std::string&);

std::string UiTest::heard()
{
    const std::string text = eval<std::string>("table.concat(heard, ' ')");
    // Puts in a new table; hear() looks the global up at each call and so writes to the new one.
    run("heard = {}");
    return text;
}

std::string UiTest::loggedErrors()
{
    poll();
    std::string text;
    for (const std::string& line : m_errors)
        text += line + "\n";
    m_errors.clear();
    return text;
}

void UiTest::advance(int ms)
{
    s_millis += ms;
    g_clock.update(s_millis * 1000);
    poll();
}

void UiTest::poll()
{
    g_dispatcher.poll();
}

namespace {

// The window records where the pointer is before it hands an event on, and
// the manager reads it back from there (hover updates): the tests' events
// do the same.
struct WindowPointer : PlatformWindow
{
    // The window's event is a protected member, which can only be reached through a member pointer
    // named by a derived class.
    static void set(const Point& pos) { g_window.*(&WindowPointer::m_inputEvent) = withPos(pos); }
    static InputEvent withPos(const Point& pos)
    {
        InputEvent event = g_window.*(&WindowPointer::m_inputEvent);
        event.mousePos = pos;
        return event;
    }
};

void dispatch(Fw::InputEventType type, const Point& pos, Fw::MouseButton button, Point& mousePos)
{
    InputEvent event;
    event.type = type;
    event.mousePos = pos;
    // Worked out before the old position is overwritten: a press at (20,20) and then a move to
    // (23,20) give (3,0).
    event.mouseMoved = pos - mousePos;
    event.mouseButton = button;
    mousePos = pos;
    WindowPointer::set(pos);
    g_ui.onInputEvent(event);
}

} // namespace

void UiTest::press(int x, int y, Fw::MouseButton button)
{
    dispatch(Fw::MousePressInputEvent, Point(x, y), button, mousePos);
}

void UiTest::release(int x, int y, Fw::MouseButton button)
{
    dispatch(Fw::MouseReleaseInputEvent, Point(x, y), button, mousePos);
}

void UiTest::moveTo(int x, int y)
{
    dispatch(Fw::MouseMoveInputEvent, Point(x, y), Fw::MouseNoButton, mousePos);
}

void UiTest::wheel(int x, int y, Fw::MouseWheelDirection direction)
{
    // Leaves the remembered pointer position alone, so the next move is still measured from the
    // last press, release or move.
    InputEvent event;
    event.type = Fw::MouseWheelInputEvent;
    event.mousePos = Point(x, y);
    // The window layer's wheel events carry the middle button.
    event.mouseButton = Fw::MouseMidButton;
    event.wheelDirection = direction;
    g_ui.onInputEvent(event);
}

void UiTest::keyPress(Fw::Key key, int autoRepeatTicks)
{
    InputEvent event;
    event.type = Fw::KeyPressInputEvent;
    event.keyCode = key;
    event.autoRepeatTicks = autoRepeatTicks;
    g_ui.onInputEvent(event);
}
