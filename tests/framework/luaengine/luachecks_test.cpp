/*
 * Checks that misuse of the Lua stack or of the bindings ends the program with the text of the
 * failed check. Each misuse runs in a child process started by the death test macros, so the
 * parent's Lua state and logger stay as they were. The expected texts are regular expressions,
 * which is why brackets, bars and plus signs are escaped.
 */
#include "support/luaengine/luatest.h"

#include <framework/core/logger.h>
#include <framework/luaengine/luabindings.h>

#include <iostream>

class ChecksUnbound : public LuaObject
{
};

namespace {

// Misuse of the stack is a programming error: the program stops with the text
// of the check that failed.
class LuaChecksDeathTest : public LuaTest
{
protected:
    void SetUp() override
    {
        // Must be set before the first death assertion. In this style the child runs the test
        // binary again from the start, fixture included, instead of going on from a fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        LuaTest::SetUp();
    }
};

TEST_F(LuaChecksDeathTest, ANativeFunctionMustLeaveExactlyItsResults)
{
    // Leaves one value but reports none, so the count on the frame does not match.
    g_lua.registerGlobalFunction("sloppy", [](LuaInterface* lua) -> int {
        lua->pushInteger(1);
        return 0;
    });
    EXPECT_DEATH(run("sloppy()"), "assertion failed: numRets == g_lua\\.stackSize\\(\\)");
}

// A bound function's result is pushed without its own frame check; the frame
// is checked once the call returned, with the texts of the two checks.
TEST_F(LuaChecksDeathTest, ABoundFunctionThatLeavesValuesBehindFailsTheSameChecks)
{
    // leavesOne ends with two values, its own and the bound result, where one is reported.
    // leavesTwenty fills the frame exactly to the limit, so the result string is the 21st value
    // and another check fails.
    LuaGlobals()
        .function("leavesOne", // holds state, so the call reads it from the closure
                  [one = 1] {
                      g_lua.pushInteger(one);
                      return 2;
                  })
        .function("leavesTwenty", [] {
            for (int i = 0; i < 20; ++i)
                g_lua.pushInteger(i);
            return std::string("result");
        });
    EXPECT_DEATH(run("leavesOne()"), "assertion failed: numRets == g_lua\\.stackSize\\(\\)");
    EXPECT_DEATH(run("leavesTwenty()"), "assertion failed: getTop\\(\\) <= 20");
}

TEST_F(LuaChecksDeathTest, FunctionsOfAnUnregisteredClassOrSingleton)
{
    // No class or singleton of these names was registered, so the lookup finds neither a table nor
    // a userdata to put the function into.
    EXPECT_DEATH(g_lua.bindClassStaticFunction<ChecksUnbound>("f", [] {}),
                 "assertion failed: isUserdata\\(index\\) \\|\\| isTable\\(index\\)");
    EXPECT_DEATH(g_lua.bindSingletonFunction("g_nothing", "f", [] {}),
                 "assertion failed: isUserdata\\(index\\) \\|\\| isTable\\(index\\)");
}

TEST_F(LuaChecksDeathTest, NoMoreThanTwentyValuesOnAFrame)
{
    EXPECT_DEATH(
        {
            for (int i = 0; i < 21; ++i)
                g_lua.pushInteger(i);
        },
        "assertion failed: getTop\\(\\) <= 20");
}

TEST_F(LuaChecksDeathTest, IndicesMustBeOnTheStack)
{
    struct Case
    {
        // Stored as a function so that building the table of cases runs nothing; the misuse
        // happens inside the death assertion.
        std::function<void()> misuse;
        const char* check;
    };
    // The first five cases start from an empty stack. A call with one argument needs two values,
    // the function and the argument, so index -2 must exist. The others push or store a number
    // first, so that the value is there and the check of its type is the one that fails.
    const Case cases[] = {
        {[] { g_lua.remove(1); }, "hasIndex\\(index\\)"},
        {[] { g_lua.toInteger(0); }, "hasIndex\\(index\\)"},
        {[] { g_lua.pop(2); }, "hasIndex\\(-n\\)"},
        {[] { g_lua.safeCall(1); }, "hasIndex\\(-numArgs-1\\)"},
        {[] { g_lua.call(1); }, "hasIndex\\(-numArgs - 1\\)"},
        {[] {
             g_lua.pushInteger(1);
             g_lua.clearTable();
         },
         "hasIndex\\(index\\) && isTable\\(index\\)"},
        {[] {
             g_lua.pushInteger(1);
             g_lua.getField("x");
         },
         "isUserdata\\(index\\) \\|\\| isTable\\(index\\)"},
        {[] {
             g_lua.pushInteger(1);
             g_lua.setGlobal("number");
             g_lua.getGlobalField("number", "x");
         },
         "isTable\\(\\) \\|\\| isUserdata\\(\\)"},
        {[] {
             g_lua.pushInteger(1);
             g_lua.setGlobalEnvironment(g_lua.ref());
         },
         "isTable\\(\\)"},
    };
    for (const Case& c : cases)
        EXPECT_DEATH(c.misuse(), std::string("assertion failed: ") + c.check);
}

TEST_F(LuaChecksDeathTest, PushingAnObjectOfAnUnboundClassIsFatal)
{
    // The logger ends the program with an exit code here, so the status is checked along with the
    // text. Death tests match what the child writes to stderr, so the handler prints the message
    // there.
    EXPECT_EXIT(
        {
            g_logger.setFatalErrorHandler([](const std::string& message) { std::cerr << message << std::endl; });
            g_lua.pushObject(LuaObjectPtr(new ChecksUnbound));
        },
        testing::ExitedWithCode(255),
        "metatable for class 'ChecksUnbound' not found, did you bind the C\\+\\+ class\\?");
}

} // namespace
