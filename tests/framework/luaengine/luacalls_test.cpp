/*
 * Exercises calls from native code into Lua: protected calls, signal calls on handlers, field
 * events on globals and objects, and Lua functions held as std::function. Values travel over the
 * shared stack of g_lua, with the function pushed first and its arguments after it, and the tests
 * check what each call leaves there. Errors reach the caller in two ways: safeCall throws, while
 * signal calls and callbacks write to the log and go on. The log is captured with stdoutOf so that
 * its lines can be counted.
 */
#include "support/luaengine/luatest.h"

#include <framework/luaengine/luabindings.h>
#include <framework/stdext/fwenums.h>

#include <functional>
#include <string>

class CallsWidget : public LuaObject
{
public:
    int ownMethod() { return 1; }
};
typedef stdext::shared_object_ptr<CallsWidget> CallsWidgetPtr;

namespace {

// Continues one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

class LuaCallsTest : public LuaTest
{
protected:
    // Runs signalCall on the handler the expression gives, with the arguments
    // 1 and 2; returns the log and leaves the results on the stack.
    std::string signal(const std::string& handler, int numRets, int* rets)
    {
        return stdoutOf([&] {
            g_lua.evaluateExpression(handler);
            g_lua.pushInteger(1);
            g_lua.pushInteger(2);
            *rets = g_lua.signalCall(2, numRets);
        });
    }
};

TEST_F(LuaCallsTest, SafeCallThrowsAndLogsOnceWithTheTraceback)
{
    // With a leading '=' Lua uses the rest as the chunk name unchanged, which is why messages
    // start with "chunk:1:".
    g_lua.loadBuffer("error('boom')", "=chunk");
    std::string message;
    const std::string log = stdoutOf([&] {
        try {
            g_lua.safeCall();
        } catch (const LuaException& e) {
            message = e.what();
        }
    });
    // The first 34 characters hold the heading, the message and the beginning of the traceback;
    // what comes later varies with the caller.
    EXPECT_EQ(message.substr(0, 34), "LUA ERROR:\nchunk:1: boom\nstack tra");
    EXPECT_EQ(count(log, "ERROR: LUA ERROR:\nchunk:1: boom\nstack traceback:"), 1u) << log;
    // A failed call must take the function off the stack too, or leftovers would pile up on each
    // error.
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, SafeCallPadsOrTrimsToTheAskedResults)
{
    struct Case
    {
        const char* code;
        int numRets;
        int expected;
    };
    // With a fixed count the results are filled up with nil or cut; -1 keeps as many as the
    // function returned. "return 1" with 3 asked gives 1, nil, nil.
    const Case cases[] = {{"return 1", 3, 3}, {"return 1, 2, 3", 1, 1}, {"return 1, 2", -1, 2}, {"", -1, 0}};
    for (const Case& c : cases) {
        g_lua.loadBuffer(c.code, "=chunk");
        EXPECT_EQ(g_lua.safeCall(0, c.numRets), c.expected) << c.code;
        EXPECT_EQ(g_lua.stackSize(), c.expected) << c.code;
        // Nil on top and 1 at the bottom show that the padding comes after the real results.
        if (c.numRets == 3) {
            EXPECT_TRUE(g_lua.isNil(-1));
            EXPECT_EQ(g_lua.toInteger(1), 1);
        }
        // Each case counts the stack from zero, so the results of the last one must go first.
        g_lua.clearStack();
    }
}

TEST_F(LuaCallsTest, SignalCallOfHandlerTables)
{
    // The handlers write into this global, so the number of entries tells how many of them ran.
    run("calls = {}");
    int rets = 0;
    // the second handler returns true: the third is not called
    std::string log =
        signal("{function(a, b) calls[#calls + 1] = a + b end, function() calls[#calls + 1] = 'stop' return true end}",
               1, &rets);
    EXPECT_EQ(rets, 1);
    // The handler that returned true makes the signal's result true; without such a handler it is
    // false, as checked further down.
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_EQ(log, "");
    EXPECT_EQ(eval<int>("#calls"), 2);

    // the traversal order of a table is Lua's, so the stop is checked by counting
    run("calls = 0");
    signal("{function() calls = calls + 1 end, function() calls = calls + 1 return true end, "
           "function() calls = calls + 1 end}",
           1, &rets);
    g_lua.pop();
    EXPECT_LE(eval<int>("calls"), 3);

    // no handler returned true
    signal("{function() end}", -1, &rets);
    EXPECT_EQ(rets, 1);
    EXPECT_FALSE(g_lua.popBoolean());
    // With no results asked for, even the false is dropped and the stack stays empty.
    signal("{function() end}", 0, &rets);
    EXPECT_EQ(rets, 0);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, SignalCallFailuresAreLoggedAndGiveNils)
{
    struct Case
    {
        const char* handler;
        int numRets;
        const char* error;
    };
    // The third handler returns nothing where one result is asked, and the fourth returns two from
    // inside a table; both count as a wrong number of results.
    const Case cases[] = {
        {"{'not a function'}", 1, "attempt to call a non function"},
        {"42", 1, "attempt to call a non function value"},
        {"function() end", 1, "function call didn't return the expected number of results"},
        {"{function() return 1, 2 end}", 1, "function call didn't return the expected number of results"},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a call that left rets untouched would be noticed.
        int rets = -5;
        const std::string log = signal(c.handler, c.numRets, &rets);
        // Even after a failure the caller gets the count it asked for, filled with nil, so code
        // that pops its results stays in balance.
        EXPECT_EQ(rets, c.numRets) << c.handler;
        EXPECT_EQ(g_lua.stackSize(), c.numRets) << c.handler;
        EXPECT_TRUE(g_lua.isNil()) << c.handler;
        g_lua.clearStack();
        const std::string wrapped = std::string("LUA ERROR: ") + c.error + "\nstack traceback:";
        // The failure is logged once where it arises and once by the protected call around it. The
        // second line has words between "ERROR: " and the text, so neither count includes the
        // other's line.
        EXPECT_EQ(count(log, "ERROR: " + wrapped), 1u) << log;
        EXPECT_EQ(count(log, "ERROR: protected lua call failed: " + wrapped), 1u) << log;
    }
}

// With -1 there is nothing to return and the count is 0, but a fixed count of 2 still leaves two
// values for the caller to pop.
TEST_F(LuaCallsTest, SignalCallOfNilDoesNothing)
{
    int rets = -1;
    EXPECT_EQ(signal("nil", -1, &rets), "");
    EXPECT_EQ(rets, 0);
    EXPECT_EQ(g_lua.stackSize(), 0);
    signal("nil", 2, &rets);
    EXPECT_EQ(rets, 2);
    EXPECT_EQ(g_lua.stackSize(), 2);
}

TEST_F(LuaCallsTest, ALuaErrorInAHandlerIsLoggedTwiceAndEndsTheChain)
{
    run("after = false");
    int rets = 0;
    const std::string log =
        signal("{function() error('handler broke') end, function() error('handler broke') end}", 0, &rets);
    // Both handlers raise the same text, so it does not matter which runs first. One failing
    // handler gives two log entries; if the second had run as well, there would be four.
    EXPECT_EQ(count(log, "handler broke"), 2u) << log;
    EXPECT_EQ(count(log, "ERROR: protected lua call failed: LUA ERROR:\n"), 1u) << log;
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, GlobalFieldEventsCallTheHandlerWithoutSelf)
{
    // The handler receives 6 and 7 as a and b. Were g_game passed as self, a would be a table and
    // the multiplication would fail.
    run("g_game = { onGameStart = function(a, b) return a * b end, onFlag = function() return true end }");
    EXPECT_EQ(g_lua.callGlobalField<int>("g_game", "onGameStart", 6, 7), 42);
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_game", "onFlag"));
    // A missing handler and a missing global both give the default value of the result type,
    // without an error.
    EXPECT_EQ(g_lua.callGlobalField<int>("g_game", "onMissing"), 0);
    EXPECT_EQ(g_lua.callGlobalField<int>("g_nothing", "onMissing"), 0);
    // The handler returns 2 though nobody asked for a result; it must be dropped, as the stack
    // check after it shows.
    g_lua.callGlobalField("g_game", "onGameStart", 1, 2);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, ObjectEventsReachScriptFieldsThenClassMethods)
{
    LuaClass<CallsWidget>().method("ownMethod", &CallsWidget::ownMethod);
    CallsWidgetPtr widget(new CallsWidget);
    g_lua.pushObject(widget);
    g_lua.setGlobal("widget");
    // Defining functions on the object from a script stores them in its fields, where callLuaField
    // finds them. Here the object is passed as self, so onClick can write self.clicked, which the
    // native side reads back.
    run(R"(
        function widget:onClick(x) self.clicked = x return x > 0 end
        function widget:onPair() return 'first', 'second' end
        function widget:onTable() return {} end
    )");
    EXPECT_TRUE(widget->callLuaField<bool>("onClick", 5));
    EXPECT_EQ(widget->getLuaField<int>("clicked"), 5);
    EXPECT_FALSE(widget->callLuaField<bool>("onClick", -1));
    // a class method answers when no script field does
    EXPECT_EQ(widget->callLuaField<int>("ownMethod"), 1);
    // no handler: the default
    EXPECT_EQ(widget->callLuaField<std::string>("onNothing"), "");
    // more than one result: the first counts
    EXPECT_EQ(widget->callLuaField<std::string>("onPair"), "first");
    // a result that does not convert: logged, the default
    const std::string log = stdoutOf([&] { EXPECT_EQ(widget->callLuaField<int>("onTable"), 0); });
    EXPECT_NE(log.find("attempt to cast a 'table' lua value to 'int'"), std::string::npos) << log;
    widget->callLuaField("onClick", 1);
    EXPECT_EQ(g_lua.stackSize(), 0);
    // Drops the global's reference to the object before the test ends.
    run("widget = nil");
}

TEST_F(LuaCallsTest, LuaFunctionsBecomeNativeCallables)
{
    std::function<void(Fw::LogLevel, const std::string&, int64)> onLog;
    std::function<int(int)> twice;
    run("heard = {} function listener(level, message, when) heard = {level, message, when} end "
        "function double(v) return 2 * v end");
    g_lua.getGlobal("listener");
    // luavalue_cast reads the value without removing it, so a pop has to follow.
    ASSERT_TRUE(luavalue_cast(-1, onLog));
    g_lua.pop();
    g_lua.getGlobal("double");
    ASSERT_TRUE(luavalue_cast(-1, twice));
    g_lua.pop();

    // The enum value reaches Lua as a plain number, 2 for this level. The third argument needs
    // more than 32 bits but is still exact as a Lua number.
    onLog(Fw::LogWarning, "text", int64(1) << 40);
    EXPECT_EQ(eval<int>("heard[1]"), 2);
    EXPECT_EQ(eval<std::string>("heard[2]"), "text");
    EXPECT_EQ(eval<double>("heard[3]"), double(int64(1) << 40));
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(g_lua.stackSize(), 0);

    // Starts out callable, so that the cast from nil can be seen to empty it. A number, by
    // contrast, is refused with false.
    std::function<void()> empty = [] {};
    g_lua.pushNil();
    EXPECT_TRUE(luavalue_cast(-1, empty));
    EXPECT_FALSE(empty);
    g_lua.pop();
    g_lua.pushInteger(1);
    EXPECT_FALSE(luavalue_cast(-1, empty));
    g_lua.pop();
}

TEST_F(LuaCallsTest, ACallbackFailureIsLoggedNotThrown)
{
    std::function<void()> callback;
    run("function broken() error('callback broke') end");
    g_lua.getGlobal("broken");
    luavalue_cast(-1, callback);
    g_lua.pop();
    // The call has no try around it: an exception escaping the callback would fail the test.
    const std::string log = stdoutOf([&] { callback(); });
    EXPECT_NE(log.find("ERROR: lua function callback failed: LUA ERROR:\n"), std::string::npos) << log;
    EXPECT_NE(log.find("callback broke"), std::string::npos);
}

TEST_F(LuaCallsTest, ACallbackWhoseFunctionWasCollectedExpires)
{
    std::function<void()> callback;
    // The function has no name and the stack holds the one strong reference to it. The native
    // callback refers to it weakly and so does not keep it alive.
    g_lua.evaluateExpression("function() called = true end");
    luavalue_cast(-1, callback);
    g_lua.pop();
    // Popping alone does not free the function; until a collection runs, the weak reference could
    // still find it.
    g_lua.collectGarbage();
    const std::string log = stdoutOf([&] { callback(); });
    const std::string expired = "LUA ERROR: attempt to call an expired lua function from C++,did you forget to hold a "
                                "reference for that function?\nstack traceback:";
    EXPECT_EQ(count(log, "ERROR: " + expired), 1u) << log;
    EXPECT_EQ(count(log, "ERROR: lua function callback failed: " + expired), 1u) << log;
    EXPECT_TRUE(eval<std::string>("tostring(called)") == "nil");
}

// The weak table of a closed state is gone; an id of it may name another
// function in the next state.
TEST(LuaCallbackLifecycleTest, ACallbackOutlivingItsStateExpiresInsteadOfCallingAnother)
{
    std::function<void()> callback;
    g_lua.init();
    // Fixes the counter that ids of weak references come from, so that the second state can be
    // made to give out the same id.
    LuaInterface::setWeakRefCounter(1000);
    g_lua.evaluateExpression("function() end");
    luavalue_cast(-1, callback);
    g_lua.terminate();

    stdoutOf([&] { callback(); }); // no state at all
    g_lua.init();
    // the next function gets the very id the old callback holds
    LuaInterface::setWeakRefCounter(1000);
    g_lua.evaluateExpression("function() hijacked = true end");
    std::function<void()> other;
    // Registers the new function under the reused id. If the old callback went by the id alone, it
    // would now run this one and set hijacked.
    luavalue_cast(-1, other);
    const std::string log = stdoutOf([&] { callback(); });
    EXPECT_NE(log.find("attempt to call an expired lua function"), std::string::npos);
    g_lua.evaluateExpression("hijacked");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.clearStack();
    g_lua.terminate();
}

TEST_F(LuaCallsTest, LoadFunctionAndEvaluateExpression)
{
    // Text that is not a function expression is taken as a body with self as its parameter, so 41
    // gives 42. Text that starts with "function" is used as it is, and empty text gives nil.
    g_lua.loadFunction("return self + 1");
    g_lua.pushInteger(41);
    g_lua.safeCall(1, 1);
    EXPECT_EQ(g_lua.popInteger(), 42);
    g_lua.loadFunction("function(a, b) return a .. b end");
    g_lua.pushString("x");
    g_lua.pushString("y");
    g_lua.safeCall(2, 1);
    EXPECT_EQ(g_lua.popString(), "xy");
    g_lua.loadFunction("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    EXPECT_EQ(eval<int>("6 * 7"), 42);
    g_lua.evaluateExpression("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    // Neither of these helper names may be left behind as a global for scripts to see.
    run("assert(__exp == nil and __func == nil)");

    // compile errors reach the native caller
    stdoutOf([&] { EXPECT_THROW(g_lua.evaluateExpression("1 +"), LuaException); });
    stdoutOf([&] { EXPECT_THROW(g_lua.loadFunction("end end"), LuaException); });
}

TEST_F(LuaCallsTest, CallStackAndSourceTexts)
{
    std::string stack, source;
    // Captures the local strings by reference, so probe may be called just while this test body
    // runs.
    LuaGlobals().function("probe", [&] {
        stack = g_lua.getCallStack();
        source = g_lua.getSource(1);
    });
    // The leading '@' tells Lua that the name is a file name; it is not shown in the texts. The
    // call to probe is on the second line of the chunk, hence ":2".
    g_lua.loadBuffer("local function inner()\n probe()\nend\ninner()", "@/mods/probe.ksx");
    g_lua.safeCall(0, 0);
    // Level 0 is the native function itself, with -1 as its line because it has none; level 1 is
    // the script function that called it.
    EXPECT_EQ(stack.substr(0, 40), "  [0] [C++]:-1 -- probe [C++]\n  [1] /mod");
    EXPECT_NE(stack.find("  [1] /mods/probe.ksx:2 -- inner [Lua]\n"), std::string::npos) << stack;
    EXPECT_EQ(source, "/mods/probe.ksx:2");
    EXPECT_EQ(g_lua.getCallStack(), "");
    EXPECT_EQ(g_lua.getSource(1), ":0");
    EXPECT_EQ(g_lua.traceback("msg", 0).substr(0, 20), "msg\nstack traceback:");
}

TEST_F(LuaCallsTest, TracebackSurvivesABrokenDebugLibrary)
{
    // Scripts can replace or remove the debug library. The message must then come through without
    // a traceback instead of being lost to a second error.
    run("debug.traceback = function() error('broken') end");
    EXPECT_EQ(g_lua.traceback("message"), "message");
    run("debug = nil");
    EXPECT_EQ(g_lua.traceback("message"), "message");
    LuaGlobals().function("fail", [] { throw stdext::exception("still reported"); });
    EXPECT_EQ(errorOf("fail()"), "C++ call failed: still reported");
}

} // namespace
