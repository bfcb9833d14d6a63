/*
 * Holds the parts of the binder that need no templates: error reports and weak references to Lua
 * functions. A reference is stored with the id of its state, and push checks both before each
 * call.
 */
#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <lua.hpp>

namespace luabinder {

void throwNilObject()
{
    throw LuaException("failed to call a member function because the passed object is nil");
}

void dropExtraResults(int rets)
{
    // Of 3 results this pops 2, leaving the first on top.
    if (rets > 1)
        g_lua.pop(rets - 1);
}

void reportBadResult(const LuaBadValueCastException& e)
{
    g_logger.error(e.what());
}

WeakLuaFunction WeakLuaFunction::fromTop()
{
    const int stateId = g_lua.getStateId();
    return WeakLuaFunction(g_lua.weakRef(), stateId);
}

void WeakLuaFunction::push() const
{
    // A reference number means nothing in another state, so the ids are compared before the
    // lookup.
    if (g_lua.getLuaState() && m_stateId == g_lua.getStateId()) {
        g_lua.getWeakRef(m_weakRef);
        if (g_lua.isFunction())
            return;
        // Removes the value that is not a function, so the throw leaves nothing extra behind.
        g_lua.pop();
    }
    throw LuaException("attempt to call an expired lua function from C++,did you forget to hold a reference for that "
                       "function?",
                       0);
}

void WeakLuaFunction::reportFailure(const LuaException& e)
{
    g_logger.error(stdext::format("lua function callback failed: %s", e.what()));
}

} // namespace luabinder
