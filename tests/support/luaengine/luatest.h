#pragma once

#include "support/capture.h"

#include <framework/luaengine/luainterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// What every test that drives scripts does with g_lua; a fixture of another
// kind (sound, network, platform) takes it in beside its own base.
class LuaScripting
{
protected:
    // A fresh state.
    static void openLua();
    // Closes the state; a test that leaked an object or function reference,
    // or closed it from inside a C++ callback, fails here.
    static void closeLua();

    // Compiles and runs the code under a protected call; a Lua error fails the test.
    static void run(const std::string& code);
    // The value of a Lua expression.
    template<typename T> static T eval(const std::string& expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.polymorphicPop<T>();
    }
    // The error text a chunk raises when it runs under pcall; empty when it does not fail.
    static std::string errorOf(const std::string& code);
    static void setGlobalString(const std::string& name, const std::string& value);

    // Whether the table a Lua expression gives holds functions under exactly
    // these names and nothing else; the failure names what is missing and
    // what is there besides.
    static ::testing::AssertionResult holdsExactly(const std::string& table, std::vector<std::string> names);
};

// A fresh Lua state per test, closed afterwards with the counters checked.
class LuaTest : public ::testing::Test, protected LuaScripting
{
protected:
    void SetUp() override;
    void TearDown() override;
};
