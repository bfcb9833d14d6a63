#pragma once

#include <framework/stdext/exception.h>

#include <string>

// A failure on the way between Lua and native code. Building one empties the
// current Lua frame and logs the message, so a catcher must not expect its own
// values to be still on the stack.
class LuaException : public stdext::exception
{
public:
    // traceLevel below 0: the error already carries whatever trace it needs.
    explicit LuaException(const std::string& error, int traceLevel = -1);

protected:
    // For derived errors that neither clear the stack nor log.
    LuaException() = default;

    void generateLuaErrorMessage(const std::string& error, int traceLevel);
};

// A Lua value that does not convert to the native type a function expects.
class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(const std::string& luaTypeName, const std::string& cppTypeName);
};
