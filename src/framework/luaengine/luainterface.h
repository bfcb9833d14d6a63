#pragma once

// The one Lua state of the process and every way native code meets it: the
// checked stack, registry and weak references, registration of singletons and
// classes, calls in both directions and script loading. Main thread only.

#include "declarations.h"
#include "luaexception.h"
#include "luaobject.h"

#include <framework/stdext/assert.h>
#include <framework/stdext/demangle.h>
#include <framework/stdext/types.h>

// The pushes and scalar casts that every bound call makes are inline below and
// in the binder, so the interface is visible to every binding.
#include <lua.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

namespace luabinder {
struct BoundFunction;
}

class LuaInterface
{
public:
    LuaInterface();
    ~LuaInterface();
    LuaInterface(const LuaInterface&) = delete;
    LuaInterface& operator=(const LuaInterface&) = delete;

    void init();
    // Closes the state, which collects every userdata still alive; native code
    // must hold no Lua reference any more.
    void terminate();
    void collectGarbage();

    // ---- registration ----------------------------------------------------
    void registerSingletonClass(const std::string& className);
    void registerClass(const std::string& className, const std::string& baseClass = "LuaObject");
    void registerClassFunction(const std::string& className, const std::string& functionName,
                               const LuaCppFunction& function);
    void registerGlobalFunction(const std::string& functionName, const LuaCppFunction& function);
    void registerClassFunction(const std::string& className, const std::string& functionName,
                               const luabinder::BoundFunction& function);
    void registerGlobalFunction(const std::string& functionName, const luabinder::BoundFunction& function);
    // Whether registerClass made the tables of the class in this state.
    bool isRegisteredClass(const std::string& className);
    // Whether the class's methods inherit from the base's (true for LuaObject itself).
    bool hasScriptBase(const std::string& className, const std::string& baseClass);
    bool isGlobalTable(const std::string& name);

    // The same through the binder: any native callable becomes a Lua function.
    template<class C, class B = LuaObject> void registerClass();
    template<typename F> void bindSingletonFunction(const std::string& singleton, const std::string& name, F function);
    template<typename F, class O>
    void bindSingletonFunction(const std::string& singleton, const std::string& name, F function, O* instance);
    template<class C, typename F> void bindClassStaticFunction(const std::string& name, F function);
    // A member function pointer of C (or of a base of C), or a callable whose
    // first parameter is a counted pointer to C.
    template<class C, typename F> void bindClassMemberFunction(const std::string& name, F function);
    template<typename F> void bindGlobalFunction(const std::string& name, F function);

    // ---- script loading ----------------------------------------------------
    // Leaves the compiled chunk on the stack.
    void loadScript(const std::string& fileName);
    // Runs every script of the directory; a Lua error goes to the caller.
    void loadFiles(std::string directory, bool recursive = false, const std::string& contains = "");
    void loadBuffer(const std::string& buffer, const std::string& source);
    void loadFunction(const std::string& buffer, const std::string& source = "lua function buffer");
    void evaluateExpression(const std::string& expression, const std::string& source = "lua expression");
    // The directory of the innermost Lua function that is running.
    std::string getCurrentSourcePath();

    // ---- calls -------------------------------------------------------------
    int safeCall(int numArgs = 0, int numRets = -1);
    int signalCall(int numArgs = 0, int numRets = -1);
    void call(int numArgs = 0, int numRets = -1);

    template<typename... T>
    int luaCallGlobalField(const std::string& global, const std::string& field, const T&... args);
    // Nothing, or the handler's result converted to R (R() when there is none).
    template<typename R = void, typename... T>
    R callGlobalField(const std::string& global, const std::string& field, const T&... args);

    std::string traceback(const std::string& errorMessage = "", int level = 0);
    std::string getCallStack();
    std::string getSource(int level);
    bool isInCppCallback() const { return m_cppCallbackDepth != 0; }

    // ---- environments ------------------------------------------------------
    int newSandboxEnv();
    void setGlobalEnvironment(int env);
    int getGlobalEnvironment() const { return m_globalEnv; }

    // ---- references --------------------------------------------------------
    int ref();
    void unref(int ref);
    void getRef(int ref);
    // Holds the top value only as long as something else holds it.
    int weakRef();
    void getWeakRef(int weakRef);

    // ---- objects -----------------------------------------------------------
    void pushObject(const LuaObjectPtr& obj);
    LuaObjectPtr toObject(int index = -1);
    // The same without taking a reference: valid while the value stays on the stack.
    LuaObject* objectAt(int index);
    LuaObjectPtr popObject();

    // ---- stack -------------------------------------------------------------
    int stackSize();
    int getTop() { return stackSize(); }
    void insert(int index);
    void remove(int index);
    void pop(int n = 1);
    void clearStack();
    bool next(int index = -2);

    void newTable();
    void createTable(int narr, int nrec);
    void* newUserdata(int size);
    void getField(const char* key, int index = -1);
    void getField(const std::string& key, int index = -1) { getField(key.c_str(), index); }
    void setField(const char* key, int index = -2);
    void setField(const std::string& key, int index = -2) { setField(key.c_str(), index); }
    void getGlobal(const std::string& key);
    void setGlobal(const std::string& key);
    void getGlobalField(const std::string& globalKey, const std::string& fieldKey);
    void rawGet(int index = -2);
    void rawGeti(int n, int index = -1);
    void rawSet(int index = -3);
    void rawSeti(int n, int index = -2);
    void getMetatable(int index = -1);
    void setMetatable(int index = -2);
    void getEnv(int index = -1);
    void setEnv(int index = -2);
    void clearTable(int index = -1);

    void pushNil();
    void pushBoolean(bool v);
    void pushInteger(long long v);
    void pushNumber(double v);
    void pushString(const std::string& v);
    void pushCString(const char* v);
    void pushLightUserdata(void* p);
    void pushThread();
    void pushValue(int index = -1);
    void pushCFunction(int (*func)(lua_State*), int n = 0);
    void pushCppFunction(const LuaCppFunction& func);
    void pushCppFunction(const luabinder::BoundFunction& func);

    bool isNil(int index = -1);
    bool isBoolean(int index = -1);
    bool isNumber(int index = -1);
    bool isString(int index = -1);
    bool isTable(int index = -1);
    bool isFunction(int index = -1);
    bool isCFunction(int index = -1);
    bool isLuaFunction(int index = -1) { return isFunction(index) && !isCFunction(index); }
    bool isUserdata(int index = -1);

    bool toBoolean(int index = -1);
    long long toInteger(int index = -1);
    double toNumber(int index = -1);
    std::string toString(int index = -1);
    void* toUserdata(int index = -1);

    bool popBoolean();
    long long popInteger();
    double popNumber();
    std::string popString();
    void* popUserdata();

    std::string typeName(int index = -1);
    [[noreturn]] void error();

    template<typename... T> int polymorphicPush(const T&... values);
    // The value at the index converted to T; throws LuaBadValueCastException.
    template<typename T> T castValue(int index = -1);
    template<typename T> T polymorphicPop();
    // Throws the LuaBadValueCastException of the value at the index and T.
    template<typename T> [[noreturn]] void throwBadValueCast(int index);

    bool hasIndex(int index);
    // The frame holds at most 20 values.
    void checkPush();

    // What every native function that Lua calls runs in: call() leaves its
    // results on the frame and returns their count, which is checked; a
    // std::exception leaving it becomes the Lua error "C++ call failed: %s"
    // with a traceback. With uncheckedResults the results were pushed without
    // checkPush, which is made here.
    template<bool uncheckedResults, typename Call> static int runCppCallback(lua_State* L, Call&& call);

    // ---- memory ----------------------------------------------------------------
    // While a script runs, an allocation that would take the state past the
    // limit fails, which the script sees as the Lua error "not enough
    // memory". Native code outside a script run is not held to it: its
    // pushes are small and have no protected call to catch the error. The
    // default is the build's setting; a new limit holds for later states too.
    void setMemoryLimit(std::size_t bytes) { m_memoryLimit = bytes; }
    std::size_t getMemoryLimit() const { return m_memoryLimit; }
    std::size_t getMemoryUsed() const { return m_memoryUsed; }

    // ---- interrupting a script -----------------------------------------------
    enum class ScriptInterrupt {
        NoScriptRunning,
        Requested,
        // Asked before for the same run, which has not stopped yet.
        AlreadyRequested
    };
    // Safe from any thread. The run of a script that native code is in now
    // (0: none); runs are numbered from 1 and nested calls belong to the
    // outermost one.
    unsigned runningScript() const;
    // Safe from any thread: when native code is still in that run, the script
    // raises the Lua error "script interrupted by a close request" once, at
    // its next call of a native function. A loop that calls none is not
    // stopped; nor is a script that catches the error and goes on. A second
    // request for the same run says so.
    ScriptInterrupt interruptRunningScript(unsigned run);

    // ---- bookkeeping ---------------------------------------------------------
    lua_State* getLuaState() const { return L; }
    int getTotalObjRefs() const { return m_totalObjRefs; }
    int getTotalFuncRefs() const { return m_totalFuncRefs; }
    // Counts the states opened in this process; a reference carries the
    // number of the state it was taken in.
    int getStateId() const { return m_stateId; }
    // Lets a test move the weak reference ids close to their wrap.
    static void setWeakRefCounter(int counter);

private:
    friend class LuaCallScope;
    friend class ScriptRun;

    // The plain C functions Lua calls.
    static int luaScriptLoader(lua_State* L);
    static int lua_dofile(lua_State* L);
    static int lua_dofiles(lua_State* L);
    static int lua_loadfile(lua_State* L);
    static int luaErrorHandler(lua_State* L);
    static int luaCppFunctionCallback(lua_State* L);
    static int luaCollectCppFunction(lua_State* L);

    // The object events of every class metatable; the first two are the
    // lookups of every method call and field access, plain C closures.
    static int luaObjectIndex(lua_State* L);
    static int luaObjectNewIndex(lua_State* L);
    static LuaObject* eventObject(lua_State* L, int metatable);
    static void pushAccessorName(lua_State* L, const char* prefix, std::size_t& cached);
    static void pushAccessor(lua_State* L, int metatable, const char* prefix, std::size_t& cached);
    int luaObjectEqualEvent();
    int luaObjectCollectEvent();
    friend class LuaObject;

    // The closure of the function userdata calls callback.
    void pushCppFunction(const LuaCppFunction& func, int (*callback)(lua_State*), void* direct = nullptr);
    // Pads with nils or pops until exactly numRets of the rets results stay
    // (all of them for -1); returns how many stayed.
    int keepResults(int rets, int numRets);
    // Raises the Lua error of a native function that failed with m_cppCallFailure.
    [[noreturn]] void raiseCppCallFailure();

    // Pushes the metatable of an object's class, taking it from the cache.
    void pushObjectMetatable(LuaObject* obj);
    // The slot of an object userdata at the index; null for any other value.
    LuaObject** objectSlot(int index);
    // The state, once the index is checked to be on the stack.
    lua_State* at(int index);

    lua_State* L;
    int m_weakTableRef;
    int m_cppCallbackDepth;
    int m_totalObjRefs;
    int m_totalFuncRefs;
    int m_globalEnv;

    // The registry set of every class metatable: a userdata is an object
    // userdata exactly when its metatable is in it.
    int m_classMetatablesRef;
    std::unordered_set<const void*> m_classMetatables;
    int m_errorHandlerRef;
    // "get_" and "set_" names by bare key, shared by every class.
    int m_getterNamesRef = LUA_NOREF;
    int m_setterNamesRef = LUA_NOREF;
    std::size_t m_getterNames = 0;
    std::size_t m_setterNames = 0;
    // Per class, the keys found to have no getter: most lookups skip the
    // accessor tables. Every class's table is emptied when a script adds a
    // name to any accessor table (their metatables see the new key).
    int m_noGetterCachesRef = LUA_NOREF;
    std::size_t m_noGetterEntries = 0;
    static int luaAccessorAdded(lua_State* L);
    static void dropNoGetterCaches(lua_State* L);
    // The class metatable objectSlot found last (it stays in the set while the state lives).
    const void* m_lastClassMetatable;
    std::unordered_map<std::type_index, int> m_metatableCache;
    int m_stateId;

    static void* limitedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
    lua_Alloc m_alloc = nullptr;
    void* m_allocData = nullptr;
    std::size_t m_memoryUsed = 0;
    std::size_t m_memoryLimit;

    // The runs of scripts from native code (safeCall, call), counted on the
    // main thread and read by interruptRunningScript; the request is made
    // and taken under the mutex, which also tells whether the state exists.
    std::atomic<int> m_scriptRunDepth{0};
    static constexpr int MaxScriptRunDepth = 200;
    std::atomic<unsigned> m_scriptRun{0};
    std::atomic<bool> m_interruptArmed{false};
    std::mutex m_interruptMutex;
    lua_State* m_interruptState = nullptr;
    unsigned m_interruptedRun = 0;
    // On the main thread: whether the running script is the run asked to
    // stop; either way the request is taken.
    bool takeInterrupt();
    // Raises the interrupt's Lua error when it is meant for the running script.
    static void raiseInterrupt(lua_State* L);
    void endInterrupt();
    std::string m_cppCallFailure;
};

extern LuaInterface g_lua;

// Entered by every C function that Lua calls. Native code works on the stack
// of the coroutine that called it, and a native function called from Lua
// counts as a callback while it runs, however it is left: returning,
// throwing, or a Lua error unwinding through it.
class LuaCallScope
{
public:
    LuaCallScope(lua_State* L, bool nativeCall) : m_outer(g_lua.L), m_nativeCall(nativeCall)
    {
        g_lua.L = L;
        if (m_nativeCall)
            ++g_lua.m_cppCallbackDepth;
    }
    ~LuaCallScope()
    {
        if (m_nativeCall)
            --g_lua.m_cppCallbackDepth;
        g_lua.L = m_outer;
    }
    LuaCallScope(const LuaCallScope&) = delete;
    LuaCallScope& operator=(const LuaCallScope&) = delete;

private:
    lua_State* m_outer;
    bool m_nativeCall;
};

template<bool uncheckedResults, typename Call> int LuaInterface::runCppCallback(lua_State* L, Call&& call)
{
    // A loop that calls native code meets the interrupt here.
    if (g_lua.m_interruptArmed.load(std::memory_order_relaxed)) [[unlikely]]
        g_lua.raiseInterrupt(L);
    LuaCallScope scope(L, true);
    try {
        const int numRets = call();
        // Unchecked results are single values pushed on the frame emptied for
        // the call: the frame can pass the limit only when it holds more than
        // the results, so one look at it serves both checks.
        if (numRets != g_lua.stackSize()) [[unlikely]] {
            if (uncheckedResults && g_lua.stackSize() > 20)
                stdext::assert_failed("getTop() <= 20", __FILE__, __LINE__);
            VALIDATE(numRets == g_lua.stackSize());
        }
        return numRets;
    } catch (const std::exception& e) {
        g_lua.m_cppCallFailure = e.what();
    }
    // Raised outside the handler: the native exception is finished with before
    // Lua unwinds this frame (the scope above still restores what it changed).
    g_lua.raiseCppCallFailure();
}

// Every conversion between native values and Lua values, and the binder, need
// the complete class above.
#include "luavaluecasts.h"
#include "luabinder.h"

// ---- template definitions ----------------------------------------------------

template<typename... T> int LuaInterface::polymorphicPush(const T&... values)
{
    int pushed = 0;
    ((pushed += push_luavalue(values)), ...);
    return pushed;
}

// ---- the calls every bound function makes -------------------------------------

// Native code never keeps more than 20 values on a frame: it is what the Lua
// interface guarantees a C function without asking for more.
inline void LuaInterface::checkPush()
{
    VALIDATE(getTop() <= 20);
}

inline int LuaInterface::stackSize()
{
    return lua_gettop(L);
}

inline void LuaInterface::pushNil()
{
    lua_pushnil(L);
    checkPush();
}

inline void LuaInterface::pushBoolean(bool v)
{
    lua_pushboolean(L, v);
    checkPush();
}

inline void LuaInterface::pushInteger(long long v)
{
    lua_pushinteger(L, static_cast<lua_Integer>(v));
    checkPush();
}

inline void LuaInterface::pushNumber(double v)
{
    lua_pushnumber(L, v);
    checkPush();
}

inline void LuaInterface::pushString(const std::string& v)
{
    lua_pushlstring(L, v.data(), v.length());
    checkPush();
}

// Only failed casts name types: the names are built here, off the path of a
// call that succeeds.
template<typename T> [[gnu::cold, gnu::noinline]] void LuaInterface::throwBadValueCast(int index)
{
    throw LuaBadValueCastException(typeName(index), stdext::demangle_type<T>());
}

template<typename T> T LuaInterface::castValue(int index)
{
    T value;
    if (!luavalue_cast(index, value)) [[unlikely]]
        throwBadValueCast<T>(index);
    return value;
}

template<typename T> T LuaInterface::polymorphicPop()
{
    T value = castValue<T>(-1);
    pop();
    return value;
}

template<class C, class B> void LuaInterface::registerClass()
{
    registerClass(stdext::demangle_class<C>(), stdext::demangle_class<B>());
}

template<typename F>
void LuaInterface::bindSingletonFunction(const std::string& singleton, const std::string& name, F function)
{
    registerClassFunction(singleton, name, luabinder::bind_fun(std::move(function)));
}

template<typename F, class O>
void LuaInterface::bindSingletonFunction(const std::string& singleton, const std::string& name, F function, O* instance)
{
    registerClassFunction(singleton, name, luabinder::bind_singleton_mem_fun(function, instance));
}

template<class C, typename F> void LuaInterface::bindClassStaticFunction(const std::string& name, F function)
{
    registerClassFunction(stdext::demangle_class<C>(), name, luabinder::bind_fun(std::move(function)));
}

template<class C, typename F> void LuaInterface::bindClassMemberFunction(const std::string& name, F function)
{
    registerClassFunction(stdext::demangle_class<C>(), name, luabinder::bind_mem_fun<C>(std::move(function)));
}

template<typename F> void LuaInterface::bindGlobalFunction(const std::string& name, F function)
{
    registerGlobalFunction(name, luabinder::bind_fun(std::move(function)));
}

template<typename... T>
int LuaInterface::luaCallGlobalField(const std::string& global, const std::string& field, const T&... args)
{
    getGlobalField(global, field);
    if (isNil()) {
        pop();
        return 0;
    }
    const int numArgs = polymorphicPush(args...);
    return signalCall(numArgs);
}

template<typename R, typename... T>
R LuaInterface::callGlobalField(const std::string& global, const std::string& field, const T&... args)
{
    return luabinder::takeResult<R>(luaCallGlobalField(global, field, args...));
}

// ---- LuaObject templates -----------------------------------------------------

template<typename... T> int LuaObject::luaCallLuaField(const std::string& field, const T&... args)
{
    g_lua.pushObject(asLuaObject());
    g_lua.getField(field);
    if (g_lua.isNil()) {
        g_lua.pop(2);
        return 0;
    }
    // handler, self, arguments
    g_lua.insert(-2);
    const int numArgs = g_lua.polymorphicPush(args...);
    return g_lua.signalCall(1 + numArgs);
}

template<typename R, typename... T> R LuaObject::callLuaField(const std::string& field, const T&... args)
{
    return luabinder::takeResult<R>(luaCallLuaField(field, args...));
}

template<typename T> void LuaObject::setLuaField(const std::string& key, const T& value)
{
    g_lua.polymorphicPush(value);
    luaSetField(key);
}

template<typename T> T LuaObject::getLuaField(const std::string& key)
{
    luaGetField(key);
    return luabinder::takeResult<T>(1);
}
