// The state and its registration: init and terminate, the class and
// singleton tables, registry and weak references, and the environments
// modules run in. The other parts of the class live beside it: luascripts.cpp
// (loading scripts), luacalls.cpp (calls, tracebacks and the error handler),
// luaobjectevents.cpp (object userdata and their events) and luastack.cpp
// (the checked stack operations).

#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/stdext/assert.h>

#include <lua.hpp>

#include <algorithm>

// Debian's lua-bit32: Lua 5.2's bit32 library built for the 5.1 interface.
extern "C" int luaopen_bit32(lua_State* L);

LuaInterface g_lua;

namespace {
// Numbers the weak references of the process; see LuaInterface::weakRef.
int weakRefCounter = 0;
int stateCounter = 0;
} // namespace

LuaInterface::LuaInterface()
    : L(nullptr), m_weakTableRef(LUA_NOREF), m_cppCallbackDepth(0), m_totalObjRefs(0), m_totalFuncRefs(0),
      m_globalEnv(LUA_NOREF), m_classMetatablesRef(LUA_NOREF), m_errorHandlerRef(LUA_NOREF),
      m_lastClassMetatable(nullptr), m_stateId(0), m_memoryLimit(std::size_t(KESTRUNE_LUA_MEMORY_LIMIT_MB) << 20)
{
}

LuaInterface::~LuaInterface() = default;

void LuaInterface::init()
{
    L = luaL_newstate();
    if (!L) {
        g_logger.fatal("Unable to create lua state");
        return;
    }
    m_stateId = ++stateCounter;
    // LuaJIT's own allocator does the work; the wrapper counts and refuses.
    m_alloc = lua_getallocf(L, &m_allocData);
    m_memoryUsed = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    lua_setallocf(L, &LuaInterface::limitedAlloc, this);
    {
        std::lock_guard lock(m_interruptMutex);
        m_interruptState = L;
    }

    luaL_openlibs(L);
    pushCFunction(&luaopen_bit32);
    pushString("bit32");
    call(1, 1);
    setGlobal("bit32");

    // values held weakly
    newTable();
    newTable();
    pushString("v");
    setField("__mode");
    setMetatable();
    m_weakTableRef = ref();

    // Every class metatable, so that object userdata can be told apart.
    newTable();
    m_classMetatablesRef = ref();

    newTable();
    m_getterNamesRef = ref();
    newTable();
    m_setterNamesRef = ref();
    m_getterNames = m_setterNames = 0;
    newTable();
    m_lookupCachesRef = ref();
    newTable();
    m_noHolderRef = ref();
    m_lookupEntries = 0;

    // The message handler of every protected call, made once: a closure made
    // per call would be garbage for the collector at every event raised.
    pushCFunction(&LuaInterface::luaErrorHandler);
    m_errorHandlerRef = ref();

    // Scripts required by name are looked for beside the requiring script,
    // after the runtime's own searchers.
    getGlobal("package");
    getField("loaders");
    pushCFunction(&LuaInterface::luaScriptLoader);
    rawSeti(5);
    pop(2);

    pushCFunction(&LuaInterface::lua_dofile);
    setGlobal("dofile");
    pushCFunction(&LuaInterface::lua_dofiles);
    setGlobal("dofiles");
    pushCFunction(&LuaInterface::lua_loadfile);
    setGlobal("loadfile");

    pushThread();
    getEnv();
    m_globalEnv = ref();
    pop();

    // Lua class names are the bare native class names.
    VALIDATE(stdext::demangle_class<LuaObject>() == "LuaObject");

    registerClass<LuaObject, LuaObject>();
    bindClassMemberFunction<LuaObject>("getUseCount", &LuaObject::getUseCount);
    bindClassMemberFunction<LuaObject>("getClassName", &LuaObject::getClassName);
    registerClassFunction("LuaObject", "getFieldsTable", [](LuaInterface* lua) -> int {
        luabinder::adjustArguments(lua->getLuaState(), 1);
        const LuaObjectPtr obj = lua->popObject();
        if (!obj)
            luabinder::throwNilObject();
        obj->luaGetFieldsTable();
        return 1;
    });

    LoggerScriptHooks hooks;
    hooks.currentCallStack = [] { return g_lua.getCallStack(); };
    hooks.traceback = [] { return g_lua.traceback("", 1); };
    hooks.isInCppCallback = [] { return g_lua.isInCppCallback(); };
    g_logger.setScriptHooks(std::move(hooks));
}

void LuaInterface::terminate()
{
    if (!L)
        return;
    g_logger.setScriptHooks({});
    {
        // No interrupt reaches the state once it is being closed.
        std::lock_guard lock(m_interruptMutex);
        m_interruptState = nullptr;
        m_interruptedRun = 0;
        m_interruptArmed = false;
    }

    // Closing runs every pending collection event, so each object and function
    // userdata gives back what it holds.
    m_closing = true;
    lua_close(L);
    m_closing = false;
    L = nullptr;

    // Registry references of the closed state mean nothing in the next one.
    m_metatableCache.clear();
    m_classMetatables.clear();
    m_lastClassMetatable = nullptr;
    m_weakTableRef = LUA_NOREF;
    m_classMetatablesRef = LUA_NOREF;
    m_errorHandlerRef = LUA_NOREF;
    m_getterNamesRef = m_setterNamesRef = m_lookupCachesRef = m_noHolderRef = LUA_NOREF;
    m_globalEnv = LUA_NOREF;
    m_cppCallbackDepth = 0;

    VALIDATE(m_totalFuncRefs == 0);
    VALIDATE(m_totalObjRefs == 0);
}

void* LuaInterface::limitedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize)
{
    auto* lua = static_cast<LuaInterface*>(ud);
    const std::size_t old = ptr ? osize : 0;
    if (nsize > old && nsize - old > lua->m_memoryLimit - std::min(lua->m_memoryUsed, lua->m_memoryLimit) &&
        lua->m_scriptRunDepth.load(std::memory_order_relaxed) > 0)
        return nullptr;
    void* block = lua->m_alloc(lua->m_allocData, ptr, osize, nsize);
    if (block || nsize == 0)
        lua->m_memoryUsed = lua->m_memoryUsed - old + nsize;
    return block;
}

void LuaInterface::collectGarbage()
{
    static bool collecting = false;
    if (collecting || !L)
        return;
    struct Flag
    {
        Flag() { collecting = true; }
        ~Flag() { collecting = false; }
    } flag;
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// ---- registration --------------------------------------------------------------

void LuaInterface::registerSingletonClass(const std::string& className)
{
    newTable();
    setGlobal(className);
}

void LuaInterface::registerClass(const std::string& className, const std::string& baseClass)
{
    // methods
    newTable();
    pushValue();
    setGlobal(className);
    const int klass = getTop();

    // field accessors, filled by scripts only
    newTable();
    pushValue();
    setGlobal(className + "_fieldmethods");
    const int klass_fieldmethods = getTop();

    // metatable of every userdata of the class
    newTable();
    pushValue();
    setGlobal(className + "_mt");
    const int klass_mt = getTop();

    getRef(m_getterNamesRef);
    pushCString("fieldmethods");
    pushCString("methods");
    newTable(); // the class's lookup cache
    getRef(m_lookupCachesRef);
    pushValue(-2);
    rawSeti(static_cast<int>(lua_objlen(L, -2)) + 1);
    pop();
    // The root's accessor table has no metatable to see additions: while it
    // is empty, the cache above holds.
    if (className == "LuaObject")
        pushValue(klass_fieldmethods);
    else
        getGlobal("LuaObject_fieldmethods");
    pushValue(klass_mt);
    pushCFunction(&LuaInterface::luaObjectIndex, 6);
    setField("__index", klass_mt);
    getRef(m_setterNamesRef);
    pushCString("fieldmethods");
    pushCFunction(&LuaInterface::luaObjectNewIndex, 2);
    setField("__newindex", klass_mt);
    pushCppFunction([](LuaInterface* lua) { return lua->luaObjectEqualEvent(); });
    setField("__eq", klass_mt);
    pushCppFunction([](LuaInterface* lua) { return lua->luaObjectCollectEvent(); });
    setField("__gc", klass_mt);
    pushValue(klass);
    setField("methods", klass_mt);
    pushValue(klass_fieldmethods);
    setField("fieldmethods", klass_mt);

    getRef(m_classMetatablesRef);
    pushValue(klass_mt);
    pushBoolean(true);
    rawSet();
    pop();
    m_classMetatables.insert(lua_topointer(L, klass_mt));

    // Methods and accessors are inherited along the base chain; LuaObject is
    // the root and is its own base.
    if (!className.empty() && className != "LuaObject") {
        pushValue(klass);
        newTable();
        getGlobal(baseClass);
        setField("__index");
        pushCFunction(&LuaInterface::luaClassTableAdded);
        setField("__newindex");
        setMetatable();
        pop();

        pushValue(klass_fieldmethods);
        newTable();
        getGlobal(baseClass + "_fieldmethods");
        setField("__index");
        pushCFunction(&LuaInterface::luaClassTableAdded);
        setField("__newindex");
        setMetatable();
        pop();
    }

    pop(3);
}

bool LuaInterface::isRegisteredClass(const std::string& className)
{
    getGlobal(className + "_mt");
    const bool registered = isTable() && m_classMetatables.count(lua_topointer(L, -1)) != 0;
    pop();
    return registered;
}

bool LuaInterface::hasScriptBase(const std::string& className, const std::string& baseClass)
{
    if (className == "LuaObject")
        return baseClass == "LuaObject";
    getGlobal(className);
    getMetatable();
    bool same = false;
    if (isTable()) {
        getField("__index");
        getGlobal(baseClass);
        same = lua_rawequal(L, -1, -2);
        pop(2);
    }
    pop(2);
    return same;
}

bool LuaInterface::isGlobalTable(const std::string& name)
{
    getGlobal(name);
    const bool table = isTable();
    pop();
    return table;
}

void LuaInterface::registerClassFunction(const std::string& className, const std::string& functionName,
                                         const LuaCppFunction& function)
{
    registerClassFunction(className, functionName, luabinder::BoundFunction{function, nullptr});
}

void LuaInterface::registerClassFunction(const std::string& className, const std::string& functionName,
                                         const luabinder::BoundFunction& function)
{
    getGlobal(className);
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::registerGlobalFunction(const std::string& functionName, const LuaCppFunction& function)
{
    registerGlobalFunction(functionName, luabinder::BoundFunction{function, nullptr});
}

void LuaInterface::registerGlobalFunction(const std::string& functionName, const luabinder::BoundFunction& function)
{
    pushCppFunction(function);
    setGlobal(functionName);
}

// ---- environments --------------------------------------------------------------------

int LuaInterface::newSandboxEnv()
{
    newTable();
    newTable();
    getRef(m_globalEnv);
    setField("__index");
    setMetatable();
    return ref();
}

void LuaInterface::setGlobalEnvironment(int env)
{
    pushThread();
    getRef(env);
    VALIDATE(isTable());
    setEnv();
    pop();
}

// ---- references ----------------------------------------------------------------------

int LuaInterface::ref()
{
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    VALIDATE(ref != LUA_NOREF);
    VALIDATE(ref < 2147483647);
    return ref;
}

void LuaInterface::unref(int ref)
{
    if (ref >= 0 && L)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::getRef(int ref)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    checkPush();
}

int LuaInterface::weakRef()
{
    // Ids run 1 .. 2147483646 and then start again at 0; a reused id
    // overwrites whatever the table still holds under it.
    weakRefCounter = (weakRefCounter + 1) % 2147483647;
    const int id = weakRefCounter;
    getRef(m_weakTableRef);
    insert(-2);
    rawSeti(id);
    pop();
    return id;
}

void LuaInterface::getWeakRef(int weakRef)
{
    getRef(m_weakTableRef);
    rawGeti(weakRef);
    remove(-2);
}

void LuaInterface::setWeakRefCounter(int counter)
{
    weakRefCounter = counter;
}
