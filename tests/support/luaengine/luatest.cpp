#include "support/luaengine/luatest.h"

void LuaTest::SetUp()
{
    g_lua.init();
}

void LuaTest::TearDown()
{
    g_lua.clearStack();
    g_lua.terminate();
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
    EXPECT_EQ(g_lua.getTotalFuncRefs(), 0);
    EXPECT_FALSE(g_lua.isInCppCallback());
}

void LuaTest::run(const std::string& code)
{
    try {
        g_lua.loadBuffer(code, "=test");
        g_lua.safeCall(0, 0);
    } catch (const LuaException& e) {
        ADD_FAILURE() << e.what();
    }
}

std::string LuaTest::errorOf(const std::string& code)
{
    g_lua.loadBuffer("local ok, err = pcall(function() " + code + " end) return ok and '' or tostring(err)", "=test");
    g_lua.safeCall(0, 1);
    return g_lua.popString();
}
