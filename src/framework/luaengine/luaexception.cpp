/*
 * Both public constructors build their text in generateLuaErrorMessage, which leaves it in m_what.
 */
#include "luaexception.h"
#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

LuaException::LuaException(const std::string& error, int traceLevel)
{
    g_lua.clearStack();
    generateLuaErrorMessage(error, traceLevel);
    g_logger.error(m_what);
}

void LuaException::generateLuaErrorMessage(const std::string& error, int traceLevel)
{
    // The default of -1 stores the error text as given; 0 and above pass it through
    // g_lua.traceback first.
    if (traceLevel < 0)
        m_what = stdext::format("LUA ERROR:\n%s", error);
    else
        m_what = stdext::format("LUA ERROR: %s", g_lua.traceback(error, traceLevel));
}

LuaBadValueCastException::LuaBadValueCastException(const std::string& luaTypeName, const std::string& cppTypeName)
{
    // Level 0 is not negative, so a failed cast takes the traceback branch.
    generateLuaErrorMessage(stdext::format("attempt to cast a '%s' lua value to '%s'", luaTypeName, cppTypeName), 0);
}
