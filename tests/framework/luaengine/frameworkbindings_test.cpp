#include "support/luaengine/luatest.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/luaengine/bindings/bindings.h>
#include <framework/luaengine/luabindings.h>

namespace {

class FrameworkBindingsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerEventBindings();
        registerDispatcherBindings();
        registerClockBindings();
        registerLoggerBindings();
        registerGeometryBindings();
        registerStringBindings();
        registerPositionBindings();
        // whatever earlier tests left queued is not ours
        stdoutOf([] { g_dispatcher.poll(); });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        stdoutOf([] { g_dispatcher.poll(); });
        LuaTest::TearDown();
    }
};

TEST_F(FrameworkBindingsTest, EventsAreScriptObjects)
{
    run(R"(
        ran = {}
        function first() ran[#ran + 1] = 'first' end
        function front() ran[#ran + 1] = 'front' end
        e1 = g_dispatcher.addEvent(first)
        e2 = g_dispatcher.addEvent(front, true)
        assert(e1:getClassName() == 'Event' and not e1:isExecuted() and not e1:isCanceled())
        canceled = g_dispatcher.addEvent(first)
        canceled:cancel()
        assert(canceled:isCanceled())
    )");
    g_dispatcher.poll();
    run(R"(
        assert(table.concat(ran, ',') == 'front,first', table.concat(ran, ','))
        assert(e1:isExecuted() and e2:isExecuted() and not canceled:isExecuted())
        e1, e2, canceled = nil, nil, nil
    )");
}

TEST_F(FrameworkBindingsTest, ScheduledEventsInheritEventMethods)
{
    g_clock.update(int64(5000) * 1000);
    run(R"(
        ticks, cycles = 0, 0
        function tick() ticks = ticks + 1 end
        function cycle() cycles = cycles + 1 end
        scheduled = g_dispatcher.scheduleEvent(tick, 5)
        assert(scheduled:getClassName() == 'ScheduledEvent')
        assert(scheduled:delay() == 10 and scheduled:maxCycles() == 1 and scheduled:cyclesExecuted() == 0)
        assert(scheduled:ticks() == 5010 and scheduled:remainingTicks() == 10)
        assert(scheduled.isExecuted == Event.isExecuted and not scheduled:isExecuted())
        cycled = g_dispatcher.cycleEvent(cycle, 1)
        assert(cycled:maxCycles() == 0 and cycled:delay() == 1)
    )");
    g_clock.update(int64(5010) * 1000);
    // the overdue cycled event takes the runs of the first polls
    for (int i = 0; i < 20; ++i)
        g_dispatcher.poll();
    run(R"(
        assert(ticks == 1 and scheduled:isExecuted() and scheduled:cyclesExecuted() == 1)
        assert(cycles >= 1 and cycled:cyclesExecuted() == cycles)
        cycled:cancel()
        scheduled, cycled = nil, nil
    )");
    EXPECT_NE(errorOf("g_dispatcher.cycleEvent(tick, 0)").find("cycleEvent needs a delay of at least 1 ms, got 0"),
              std::string::npos);
    g_clock.update(0);
    g_dispatcher.poll();
}

TEST_F(FrameworkBindingsTest, AnEventWhoseFunctionNobodyHoldsExpires)
{
    run("ran = false g_dispatcher.addEvent(function() ran = true end)");
    g_lua.collectGarbage();
    const std::string log = stdoutOf([] { g_dispatcher.poll(); });
    EXPECT_NE(log.find("ERROR: lua function callback failed: LUA ERROR: attempt to call an expired lua function from "
                       "C++,did you forget to hold a reference for that function?"),
              std::string::npos)
        << log;
    EXPECT_FALSE(eval<bool>("ran"));
}

TEST_F(FrameworkBindingsTest, ClockGivesTheCachedTimes)
{
    g_clock.update(int64(1234567));
    run("assert(g_clock.micros() == 1234567 and g_clock.millis() == 1234)");
    EXPECT_NEAR(eval<double>("g_clock.seconds()"), 1.234567, 1e-6);
    EXPECT_GT(eval<double>("g_clock.timeSinceEpochMs()"), 1.6e12);
    g_clock.update(0);
}

TEST_F(FrameworkBindingsTest, LoggerLinesCarryTheLuaCallStack)
{
    const std::string info = stdoutOf([&] { run("g_logger.info('plain')"); });
    EXPECT_EQ(info, "plain\n");
    const std::string warning = stdoutOf([&] { run("g_logger.log(2, 'careful')"); });
    EXPECT_EQ(warning.substr(0, 44), "WARNING: careful\nLua Call Stack:\n  [0] [C++]") << warning;
    EXPECT_NE(warning.find("-- log [C++]\n"), std::string::npos) << warning;
    // outside Lua there is no stack to show
    EXPECT_EQ(stdoutOf([] { g_logger.warning("native"); }), "WARNING: native\n");

    // a traced line inside a native call from Lua gets the Lua traceback
    LuaGlobals().function("nativeTrace", [] { g_logger.traceWarning("traced"); });
    const std::string traced = stdoutOf([&] { run("nativeTrace()"); });
    EXPECT_NE(traced.find("WARNING: traced\nstack traceback:"), std::string::npos) << traced;
}

TEST_F(FrameworkBindingsTest, LoggerDeliversToAScriptListener)
{
    run(R"(
        heard = {}
        function listener(level, message, when) heard[#heard + 1] = level .. ':' .. message end
        g_logger.setOnLog(listener)
        g_logger.error('bad')
    )");
    stdoutOf([] { g_dispatcher.poll(); });
    EXPECT_EQ(eval<std::string>("heard[#heard]").substr(0, 13), "3:ERROR: bad\n");
    run("g_logger.setOnLog(nil)");
}

TEST_F(FrameworkBindingsTest, GeometryTextGlobals)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"recttostring(torect('10 20 30 40'))", "10 20 30 40"},
        {"torect('10 20 30 40').width", "30"},
        {"recttostring({x = 10, y = 20, width = 20, height = 20})", "10 20 20 20"},
        {"torect('1 2 3 4 ').width", "0"},
        {"pointtostring(topoint('3 -4'))", "3 -4"},
        {"topoint('').x", "0"},
        {"tosize('5').width", "-1"},
        {"sizetostring({width = 7, height = 8})", "7 8"},
        {"colortostring(tocolor('#ff000080'))", "#ff000080"},
        {"tocolor('nonsense').r", "255"},
    };
    std::string cerr;
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(std::string("tostring(") + c.expression + ")"), c.expected) << c.expression;
    cerr = testing::internal::GetCapturedStderr();
    EXPECT_NE(cerr.find("CAST ERROR: failed to cast value of type 'std::string' to type 'TRect<int>'"),
              std::string::npos)
        << cerr;
}

TEST_F(FrameworkBindingsTest, StringAndAddressGlobals)
{
    run(R"(
        assert(stringtoip('1.2.3.4') == 0x04030201)
        assert(iptostring(0x04030201) == '1.2.3.4')
        local subnet = listSubnetAddresses(stringtoip('192.168.1.0'), 30)
        assert(#subnet == 3 and iptostring(subnet[1]) == '192.168.1.1' and iptostring(subnet[3]) == '192.168.1.3')
        assert(ucwords('hello big wORLD') == 'Hello Big WORLD')
    )");
    EXPECT_EQ(errorOf("stringtoip('not an address')").substr(0, 17), "C++ call failed: ");
}

TEST_F(FrameworkBindingsTest, PositionGlobals)
{
    run(R"(
        local from = {x = 100, y = 100, z = 7}
        assert(getAngleFromPos(from, {x = 101, y = 100, z = 7}) == 0)
        assert(math.abs(getAngleFromPos(from, {x = 100, y = 99, z = 7}) - math.pi / 2) < 1e-6)
        assert(getAngleFromPos(from, from) == -1)
        assert(getDirectionFromPos(from, {x = 102, y = 99, z = 7}) == 4)
        assert(getDirectionFromPos(from, {x = 103, y = 99, z = 7}) == 1)
        assert(getDirectionFromPos(from, from) == 1)
    )");
}

} // namespace
