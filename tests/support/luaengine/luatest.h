#pragma once

#include "support/capture.h"

#include <framework/luaengine/luainterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A fresh Lua state per test, closed afterwards with the counters checked: a
// test that leaks an object or function reference fails in TearDown.
class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles and runs the code under a protected call; a Lua error fails the test.
    void run(const std::string& code);
    // The value of a Lua expression.
    template<typename T> T eval(const std::string& expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.polymorphicPop<T>();
    }
    // The error text a chunk raises when it runs under pcall; empty when it does not fail.
    std::string errorOf(const std::string& code);
};
