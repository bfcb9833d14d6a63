// Calls in both directions: protected and event calls into Lua, tracebacks
// and the error handler, and native functions pushed into Lua with the C
// functions their closures run.

#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <lua.hpp>

#include <cstdio>

// ---- calls -------------------------------------------------------------------------

// Marks native code running a script, so that a close request from another
// thread can interrupt it.
class ScriptRun
{
public:
    explicit ScriptRun(LuaInterface& lua) : m_lua(lua)
    {
        const int depth = m_lua.m_scriptRunDepth.load(std::memory_order_relaxed);
        if (depth == 0)
            m_lua.m_scriptRun.store(m_lua.m_scriptRun.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_lua.m_scriptRunDepth.store(depth + 1, std::memory_order_release);
    }
    ~ScriptRun()
    {
        const int depth = m_lua.m_scriptRunDepth.load(std::memory_order_relaxed) - 1;
        m_lua.m_scriptRunDepth.store(depth, std::memory_order_release);
        if (depth == 0 && m_lua.m_interruptArmed.load(std::memory_order_acquire)) [[unlikely]]
            m_lua.endInterrupt();
    }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

private:
    LuaInterface& m_lua;
};

int LuaInterface::keepResults(int rets, int numRets)
{
    if (numRets == -1)
        return rets;
    for (; rets < numRets; ++rets)
        pushNil();
    if (rets > numRets)
        pop(rets - numRets);
    return numRets;
}

int LuaInterface::safeCall(int numArgs, int numRets)
{
    // clang-format off
    VALIDATE(hasIndex(-numArgs-1));
    // clang-format on
    // Native code that a script called and that runs a script again nests
    // native frames no Lua limit counts: a handler that re-enters its own
    // event (a style handler applying the style again) would otherwise
    // recurse until the native stack overflows.
    if (m_scriptRunDepth.load(std::memory_order_relaxed) >= MaxScriptRunDepth) {
        pop(numArgs + 1);
        throw LuaException("script calls nested too deeply");
    }
    const int previousStackSize = stackSize();
    const int errorFuncIndex = previousStackSize - numArgs;

    getRef(m_errorHandlerRef);
    insert(errorFuncIndex);

    int ret;
    {
        ScriptRun run(*this);
        ret = lua_pcall(L, numArgs, LUA_MULTRET, errorFuncIndex);
    }

    remove(errorFuncIndex);

    if (ret != 0)
        throw LuaException(popString());

    return keepResults((stackSize() + numArgs + 1) - previousStackSize, numRets);
}

int LuaInterface::signalCall(int numArgs, int numRets)
{
    int rets = 0;
    const int funcIndex = -numArgs - 1;
    try {
        if (isFunction(funcIndex)) {
            rets = safeCall(numArgs);
            if (numRets != -1 && rets != numRets)
                throw LuaException("function call didn't return the expected number of results", 0);
        } else if (isTable(funcIndex)) {
            const int table = stackSize() - numArgs;
            const int firstArg = table + 1;
            bool done = false;
            pushNil();
            while (next(table)) {
                if (!isFunction())
                    throw LuaException("attempt to call a non function", 0);
                for (int i = 0; i < numArgs; ++i)
                    pushValue(firstArg + i);
                const int r = safeCall(numArgs);
                if (r == 1) {
                    done = popBoolean();
                    if (done) {
                        pop();
                        break;
                    }
                } else if (r != 0) {
                    throw LuaException("function call didn't return the expected number of results", 0);
                }
            }
            pop(numArgs + 1);
            if (numRets == 1 || numRets == -1) {
                pushBoolean(done);
                rets = 1;
            }
        } else if (isNil(funcIndex)) {
            pop(numArgs + 1);
        } else {
            throw LuaException("attempt to call a non function value", 0);
        }
    } catch (const stdext::exception& e) {
        rets = 0;
        g_logger.error(stdext::format("protected lua call failed: %s", e.what()));
    }

    return keepResults(rets, numRets);
}

void LuaInterface::call(int numArgs, int numRets)
{
    VALIDATE(hasIndex(-numArgs - 1));
    ScriptRun run(*this);
    lua_call(L, numArgs, numRets);
}

std::string LuaInterface::traceback(const std::string& errorMessage, int level)
{
    if (!L)
        return errorMessage;
    // Through a protected call: a script that replaced or broke debug.traceback
    // must not turn the report of one error into another.
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return errorMessage;
    }
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_pushlstring(L, errorMessage.data(), errorMessage.size());
    lua_pushinteger(L, level);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return errorMessage;
    }
    return popString();
}

std::string LuaInterface::getCallStack()
{
    std::string stack;
    if (!L)
        return stack;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "nSl", &ar);
        std::string source = ar.short_src;
        stdext::replace_all(source, "[C]", "[C++]");
        std::string what = ar.what ? ar.what : "";
        if (what == "C")
            what = "C++";
        char line[256];
        std::snprintf(line, sizeof(line), "  [%d] %s:%d -- %s [%s]\n", level, source.c_str(), ar.currentline,
                      ar.name ? ar.name : "<unknown>", what.c_str());
        stack += line;
    }
    return stack;
}

std::string LuaInterface::getSource(int level)
{
    lua_Debug ar;
    if (L && lua_getstack(L, level, &ar)) {
        lua_getinfo(L, "Sl", &ar);
        return stdext::format("%s:%d", ar.short_src, ar.currentline);
    }
    return ":0";
}

// ---- native functions in Lua -----------------------------------------------------------

void LuaInterface::pushCppFunction(const LuaCppFunction& func)
{
    pushCppFunction(func, &LuaInterface::luaCppFunctionCallback);
}

void LuaInterface::pushCppFunction(const luabinder::BoundFunction& func)
{
    pushCppFunction(func.function, func.callback ? func.callback : &LuaInterface::luaCppFunctionCallback, func.direct);
}

void LuaInterface::pushCppFunction(const LuaCppFunction& func, int (*callback)(lua_State*), void* direct)
{
    auto** funcPtr = static_cast<LuaCppFunction**>(newUserdata(sizeof(LuaCppFunction*)));
    *funcPtr = new LuaCppFunction(func);
    m_totalFuncRefs++;

    newTable();
    pushCFunction(&LuaInterface::luaCollectCppFunction);
    setField("__gc");
    setMetatable();

    // The userdata is the closure's first upvalue (the second, when there is
    // one, the function pointer its callback calls); scripts see the closure.
    if (direct) {
        pushLightUserdata(direct);
        pushCFunction(callback, 2);
    } else {
        pushCFunction(callback, 1);
    }
}

int LuaInterface::luaErrorHandler(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 1);
    std::string error = g_lua.popString();
    if (error.find("stack traceback:") == std::string::npos)
        error = g_lua.traceback(error, 1);
    g_lua.pushString(error);
    return 1;
}

int LuaInterface::luaCppFunctionCallback(lua_State* L)
{
    LuaCppFunction* funcPtr = *static_cast<LuaCppFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
    VALIDATE(funcPtr);
    return runCppCallback<false>(L, [funcPtr] { return (*funcPtr)(&g_lua); });
}

void LuaInterface::raiseCppCallFailure()
{
    const std::string error = std::move(m_cppCallFailure);
    m_cppCallFailure.clear();
    clearStack();
    pushString(stdext::format("C++ call failed: %s", traceback(error, 0)));
    this->error();
}

int LuaInterface::luaCollectCppFunction(lua_State* L)
{
    LuaCallScope scope(L, false);
    auto** slot = static_cast<LuaCppFunction**>(lua_touserdata(L, 1));
    LuaCppFunction* funcPtr = slot ? *slot : nullptr;
    VALIDATE(funcPtr);
    *slot = nullptr;
    lua_settop(L, 0);
    g_lua.m_totalFuncRefs--;
    // What the function captured may let go of objects, whose destructors may
    // use the stack; the slot is already empty by then.
    delete funcPtr;
    return 0;
}

// ---- interrupting a script -------------------------------------------------------------

unsigned LuaInterface::runningScript() const
{
    if (m_scriptRunDepth.load(std::memory_order_acquire) == 0)
        return 0;
    return m_scriptRun.load(std::memory_order_relaxed);
}

LuaInterface::ScriptInterrupt LuaInterface::interruptRunningScript(unsigned run)
{
    std::lock_guard lock(m_interruptMutex);
    if (!m_interruptState || run == 0 || runningScript() != run)
        return ScriptInterrupt::NoScriptRunning;
    if (m_interruptedRun == run)
        return ScriptInterrupt::AlreadyRequested;
    // Native functions the script calls look at the flag. A Lua hook would
    // reach loops that call none, but an error raised from a hook is lost
    // inside LuaJIT (and leaves its unwinder's lock taken), and a loop the
    // JIT compiled never meets a hook anyway.
    m_interruptedRun = run;
    m_interruptArmed.store(true, std::memory_order_release);
    return ScriptInterrupt::Requested;
}

bool LuaInterface::takeInterrupt()
{
    std::lock_guard lock(m_interruptMutex);
    // The error is raised once: the handlers it runs through must not meet it
    // again. The run stays marked, so a second request for it is seen.
    m_interruptArmed.store(false, std::memory_order_relaxed);
    return m_scriptRunDepth.load(std::memory_order_relaxed) > 0 &&
           m_interruptedRun == m_scriptRun.load(std::memory_order_relaxed);
}

void LuaInterface::endInterrupt()
{
    std::lock_guard lock(m_interruptMutex);
    m_interruptedRun = 0;
    m_interruptArmed.store(false, std::memory_order_relaxed);
}

void LuaInterface::raiseInterrupt(lua_State* L)
{
    if (g_lua.takeInterrupt())
        luaL_error(L, "script interrupted by a close request");
}
