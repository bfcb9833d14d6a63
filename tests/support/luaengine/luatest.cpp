/*
 * Drives the global Lua state for tests: opens and closes it, runs code in it and compares a
 * table's functions with a list of names. LuaTest wraps each test in openLua and closeLua, while
 * other fixtures call these themselves.
 */
#include "support/luaengine/luatest.h"
#include "support/lines.h"

#include <algorithm>
#include <iterator>

void LuaScripting::openLua()
{
    g_lua.init();
}

void LuaScripting::closeLua()
{
    g_lua.clearStack();
    g_lua.terminate();
    // Read after terminate, so these show references that outlived the state.
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
    EXPECT_EQ(g_lua.getTotalFuncRefs(), 0);
    EXPECT_FALSE(g_lua.isInCppCallback());
}

void LuaScripting::run(const std::string& code)
{
    try {
        g_lua.loadBuffer(code, "=test");
        g_lua.safeCall(0, 0);
    } catch (const LuaException& e) {
        ADD_FAILURE() << e.what();
    }
}

std::string LuaScripting::errorOf(const std::string& code)
{
    // The wrapper turns success or failure into one string. Code that does not compile breaks the
    // whole chunk, so this pcall does not catch it.
    g_lua.loadBuffer("local ok, err = pcall(function() " + code + " end) return ok and '' or tostring(err)", "=test");
    g_lua.safeCall(0, 1);
    return g_lua.popString();
}

void LuaScripting::setGlobalString(const std::string& name, const std::string& value)
{
    g_lua.pushString(value);
    g_lua.setGlobal(name);
}

::testing::AssertionResult LuaScripting::holdsExactly(const std::string& table, std::vector<std::string> names)
{
    // Every key, with "!" before a key whose value is not a function.
    std::vector<std::string> held = splitLines(eval<std::string>(
        "(function(t) local keys = {} for k, v in pairs(t) do keys[#keys + 1] = (type(v) == 'function' and '' or "
        "'!') .. tostring(k) end table.sort(keys) return table.concat(keys, '\\n') end)(" +
        table + ")"));
    // set_difference needs both lists in the same order, and Lua's own sort may follow the locale.
    std::sort(held.begin(), held.end());
    std::sort(names.begin(), names.end());
    std::vector<std::string> missing, extra;
    std::set_difference(names.begin(), names.end(), held.begin(), held.end(), std::back_inserter(missing));
    std::set_difference(held.begin(), held.end(), names.begin(), names.end(), std::back_inserter(extra));
    if (missing.empty() && extra.empty())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << table << ":";
    for (const std::string& name : missing)
        failure << " missing " << name << ";";
    // An expected "init" that holds a number is listed as "!init", so it is reported both as
    // missing and as not a function.
    for (const std::string& name : extra)
        failure << (name[0] == '!' ? " not a function " + name.substr(1) : " besides " + name) << ";";
    return failure;
}

void LuaTest::SetUp()
{
    openLua();
}

void LuaTest::TearDown()
{
    closeLua();
}
