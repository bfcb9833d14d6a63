#include "luainterface.h"
#include "luascriptfiles.h"

#include <framework/core/logger.h>
#include <framework/stdext/assert.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
      m_lastClassMetatable(nullptr), m_stateId(0)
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

    // Closing runs every pending collection event, so each object and function
    // userdata gives back what it holds.
    lua_close(L);
    L = nullptr;

    // Registry references of the closed state mean nothing in the next one.
    m_metatableCache.clear();
    m_classMetatables.clear();
    m_lastClassMetatable = nullptr;
    m_weakTableRef = LUA_NOREF;
    m_classMetatablesRef = LUA_NOREF;
    m_errorHandlerRef = LUA_NOREF;
    m_globalEnv = LUA_NOREF;
    m_cppCallbackDepth = 0;

    VALIDATE(m_totalFuncRefs == 0);
    VALIDATE(m_totalObjRefs == 0);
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

    pushCppFunction([](LuaInterface* lua) { return lua->luaObjectGetEvent(); });
    setField("__index", klass_mt);
    pushCppFunction([](LuaInterface* lua) { return lua->luaObjectSetEvent(); });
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
        setMetatable();
        pop();

        pushValue(klass_fieldmethods);
        newTable();
        getGlobal(baseClass + "_fieldmethods");
        setField("__index");
        setMetatable();
        pop();
    }

    pop(3);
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

// ---- script loading --------------------------------------------------------------

void LuaInterface::loadScript(const std::string& fileName)
{
    std::string filePath = fileName;
    if (!stdext::starts_with(fileName, "/"))
        filePath = getCurrentSourcePath() + "/" + filePath;
    filePath = stdext::guess_file_path(filePath, "ksx");

    const std::string buffer = scriptFiles().readScript(filePath);
    loadBuffer(buffer, "@" + filePath);
}

void LuaInterface::loadFiles(std::string directory, bool recursive, const std::string& contains)
{
    for (const std::string& fileName : scriptFiles().listDirectoryFiles(directory)) {
        const std::string fullPath = directory + "/" + fileName;
        if (recursive && scriptFiles().directoryExists(fullPath)) {
            loadFiles(fullPath, true, contains);
            continue;
        }
        if (!stdext::is_file_type(fileName, "ksx"))
            continue;
        if (!contains.empty() && fileName.find(contains) == std::string::npos)
            continue;
        loadScript(fullPath);
        call(0, 0);
    }
}

void LuaInterface::loadBuffer(const std::string& buffer, const std::string& source)
{
    // Precompiled chunks are refused: the runtime does not verify bytecode, so
    // a damaged or forged one could corrupt memory instead of failing.
    if (!buffer.empty() && buffer[0] == LUA_SIGNATURE[0])
        throw LuaException(stdext::format("%s: precompiled chunks are not accepted", source), 0);

    const int ret = luaL_loadbuffer(L, buffer.data(), buffer.size(), source.c_str());
    if (ret != 0)
        throw LuaException(popString(), 0);
}

void LuaInterface::loadFunction(const std::string& buffer, const std::string& source)
{
    if (buffer.empty()) {
        pushNil();
        return;
    }
    std::string buf;
    if (stdext::starts_with(buffer, "function"))
        buf = stdext::format("__func = %s", buffer);
    else
        buf = stdext::format("__func = function(self)\n%s\nend", buffer);

    loadBuffer(buf, source);
    safeCall(0, -1);

    getGlobal("__func");
    pushNil();
    setGlobal("__func");
}

void LuaInterface::evaluateExpression(const std::string& expression, const std::string& source)
{
    if (expression.empty()) {
        pushNil();
        return;
    }
    loadBuffer(stdext::format("__exp = (%s)", expression), source);
    safeCall(0, -1);

    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

std::string LuaInterface::getCurrentSourcePath()
{
    std::string path;
    if (!L)
        return path;

    lua_Debug ar;
    for (int level = 0;; ++level) {
        if (lua_getstack(L, level, &ar))
            lua_getinfo(L, "f", &ar);
        else
            lua_pushnil(L);

        if (isLuaFunction()) {
            lua_getinfo(L, ">Sn", &ar);
            const std::string source = ar.source ? ar.source : "";
            if (stdext::starts_with(source, "@")) {
                const std::size_t lastSlash = source.rfind('/');
                if (lastSlash != std::string::npos)
                    path = source.substr(1, lastSlash - 1);
                const std::size_t colon = path.rfind(':');
                if (colon != std::string::npos)
                    path.resize(colon);
            }
            break;
        }
        const bool end = isNil();
        pop();
        if (end)
            break;
    }
    return path;
}

// ---- calls -------------------------------------------------------------------------

int LuaInterface::safeCall(int numArgs, int numRets)
{
    // clang-format off
    VALIDATE(hasIndex(-numArgs-1));
    // clang-format on
    const int previousStackSize = stackSize();
    const int errorFuncIndex = previousStackSize - numArgs;

    getRef(m_errorHandlerRef);
    insert(errorFuncIndex);

    const int ret = lua_pcall(L, numArgs, LUA_MULTRET, errorFuncIndex);

    remove(errorFuncIndex);

    if (ret != 0)
        throw LuaException(popString());

    int rets = (stackSize() + numArgs + 1) - previousStackSize;
    if (numRets != -1) {
        for (; rets < numRets; ++rets)
            pushNil();
        if (rets > numRets)
            pop(rets - numRets);
        rets = numRets;
    }
    return rets;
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

    if (numRets != -1) {
        for (; rets < numRets; ++rets)
            pushNil();
        if (rets > numRets)
            pop(rets - numRets);
        rets = numRets;
    }
    return rets;
}

void LuaInterface::call(int numArgs, int numRets)
{
    VALIDATE(hasIndex(-numArgs - 1));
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

// ---- objects -------------------------------------------------------------------------

// A userdata is an object userdata when it is one pointer big and its
// metatable is a class metatable. The registry set keeps those tables alive,
// so their addresses are never reused while the state lives.
LuaObject** LuaInterface::objectSlot(int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(LuaObject*))
        return nullptr;
    if (!lua_getmetatable(L, index))
        return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    // Calls mostly come in runs on objects of one class.
    if (metatable != m_lastClassMetatable) {
        if (!m_classMetatables.count(metatable))
            return nullptr;
        m_lastClassMetatable = metatable;
    }
    return static_cast<LuaObject**>(lua_touserdata(L, index));
}

LuaObject* LuaInterface::objectAt(int index)
{
    LuaObject** slot = objectSlot(index);
    return slot ? *slot : nullptr;
}

void LuaInterface::pushObject(const LuaObjectPtr& obj)
{
    VALIDATE(obj);
    auto** slot = static_cast<LuaObject**>(newUserdata(sizeof(LuaObject*)));
    *slot = obj.get();
    obj->add_ref();
    m_totalObjRefs++;

    pushObjectMetatable(obj.get());
    if (!isTable())
        g_logger.fatal(
            stdext::format("metatable for class '%s' not found, did you bind the C++ class?", obj->getClassName()));
    VALIDATE(isTable());
    setMetatable();
}

void LuaInterface::pushObjectMetatable(LuaObject* obj)
{
    const std::type_index type(typeid(*obj));
    auto it = m_metatableCache.find(type);
    if (it == m_metatableCache.end()) {
        getGlobal(obj->getClassName() + "_mt");
        it = m_metatableCache.emplace(type, ref()).first;
    }
    getRef(it->second);
}

LuaObjectPtr LuaInterface::toObject(int index)
{
    VALIDATE(hasIndex(index));
    return LuaObjectPtr(objectAt(index));
}

LuaObjectPtr LuaInterface::popObject()
{
    LuaObjectPtr obj = toObject(-1);
    pop();
    return obj;
}

namespace {
// The object events are reachable by scripts (through getmetatable), so a
// call with anything but an object is a Lua error rather than a crash.
[[noreturn]] void notAnObject()
{
    throw LuaException("attempt to use an object event on a value that is not an object", 0);
}

// Pushes table[prefix .. key] for the string key at keyIndex.
void getPrefixedField(lua_State* L, int table, const char* prefix, std::size_t prefixLength, int keyIndex)
{
    std::size_t length = 0;
    const char* key = lua_tolstring(L, keyIndex, &length);
    char buffer[64];
    if (prefixLength + length < sizeof(buffer)) {
        std::memcpy(buffer, prefix, prefixLength);
        std::memcpy(buffer + prefixLength, key, length);
        lua_pushlstring(L, buffer, prefixLength + length);
    } else {
        lua_pushlstring(L, prefix, prefixLength);
        lua_pushvalue(L, keyIndex);
        lua_concat(L, 2);
    }
    lua_gettable(L, table);
}

// The key as a string: a number becomes its text, a value without a string
// form the empty string.
void keyToString(lua_State* L, int keyIndex)
{
    if (!lua_tolstring(L, keyIndex, nullptr)) {
        lua_pushliteral(L, "");
        lua_replace(L, keyIndex);
    }
}
} // namespace

// Every method call and field read of a script goes through here, so it works
// on the stack directly: userdata 1, key 2.
int LuaInterface::luaObjectGetEvent()
{
    lua_settop(L, 2);
    LuaObject* obj = objectAt(1);
    if (!obj)
        notAnObject();
    keyToString(L, 2);

    // a field getter of the class or a base
    lua_getmetatable(L, 1);               // 3: metatable
    lua_getfield(L, 3, "fieldmethods");   // 4
    getPrefixedField(L, 4, "get_", 4, 2); // 5
    if (!lua_isnil(L, 5)) {
        // getter, userdata
        lua_replace(L, 2);
        lua_settop(L, 2);
        lua_insert(L, 1);
        return signalCall(1, 1);
    }
    lua_settop(L, 3);

    // the object's own script fields
    if (obj->hasFieldsTable()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, obj->m_fieldsTableRef); // 4
        lua_pushvalue(L, 2);
        lua_gettable(L, 4); // 5
        if (!lua_isnil(L, 5)) {
            lua_replace(L, 1);
            lua_settop(L, 1);
            return 1;
        }
        lua_settop(L, 3);
    }

    // a method of the class or a base
    lua_getfield(L, 3, "methods"); // 4
    lua_pushvalue(L, 2);
    lua_gettable(L, 4); // 5
    lua_replace(L, 1);
    lua_settop(L, 1);
    return 1;
}

// userdata 1, key 2, value 3
int LuaInterface::luaObjectSetEvent()
{
    lua_settop(L, 3);
    LuaObject* obj = objectAt(1);
    if (!obj)
        notAnObject();
    keyToString(L, 2);

    lua_getmetatable(L, 1);               // 4
    lua_getfield(L, 4, "fieldmethods");   // 5
    getPrefixedField(L, 5, "set_", 4, 2); // 6
    if (!lua_isnil(L, 6)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        signalCall(2, 0);
        lua_settop(L, 0);
        return 0;
    }
    lua_settop(L, 3);

    const std::string key = toString(2);
    obj->luaSetField(key);
    lua_settop(L, 0);
    return 0;
}

int LuaInterface::luaObjectEqualEvent()
{
    lua_settop(L, 2);
    LuaObject* objPtr1 = objectAt(1);
    LuaObject* objPtr2 = objectAt(2);
    lua_settop(L, 0);
    lua_pushboolean(L, objPtr1 && objPtr2 && objPtr1 == objPtr2);
    return 1;
}

int LuaInterface::luaObjectCollectEvent()
{
    lua_settop(L, 1);
    LuaObject** slot = objectSlot(1);
    lua_settop(L, 0);
    // A collection event called by hand (through getmetatable) released the
    // object already; the real one that follows has nothing left to release.
    if (!slot || !*slot)
        return 0;
    LuaObject* objPtr = *slot;
    *slot = nullptr;
    m_totalObjRefs--;
    objPtr->dec_ref();
    return 0;
}

// ---- stack ---------------------------------------------------------------------------

bool LuaInterface::hasIndex(int index)
{
    return (stackSize() >= (index < 0 ? -index : index) && index != 0) || index == LUA_REGISTRYINDEX ||
           index == LUA_GLOBALSINDEX || index == lua_upvalueindex(1);
}

lua_State* LuaInterface::at(int index)
{
    VALIDATE(hasIndex(index));
    return L;
}

void LuaInterface::insert(int index)
{
    lua_insert(at(index), index);
}

void LuaInterface::remove(int index)
{
    lua_remove(at(index), index);
}

void LuaInterface::pop(int n)
{
    if (n > 0) {
        VALIDATE(hasIndex(-n));
        lua_pop(L, n);
    }
}

void LuaInterface::clearStack()
{
    if (L)
        lua_settop(L, 0);
}

bool LuaInterface::next(int index)
{
    return lua_next(at(index), index);
}

void LuaInterface::newTable()
{
    lua_newtable(L);
    checkPush();
}

void LuaInterface::createTable(int narr, int nrec)
{
    lua_createtable(L, narr, nrec);
    checkPush();
}

void* LuaInterface::newUserdata(int size)
{
    void* data = lua_newuserdata(L, size);
    checkPush();
    return data;
}

void LuaInterface::getField(const char* key, int index)
{
    VALIDATE(hasIndex(index));
    VALIDATE(isUserdata(index) || isTable(index));
    lua_getfield(L, index, key);
    checkPush();
}

void LuaInterface::setField(const char* key, int index)
{
    VALIDATE(hasIndex(index));
    VALIDATE(isUserdata(index) || isTable(index));
    lua_setfield(L, index, key);
}

void LuaInterface::getGlobal(const std::string& key)
{
    lua_getglobal(L, key.c_str());
    checkPush();
}

void LuaInterface::setGlobal(const std::string& key)
{
    VALIDATE(hasIndex(-1));
    lua_setglobal(L, key.c_str());
}

void LuaInterface::getGlobalField(const std::string& globalKey, const std::string& fieldKey)
{
    getGlobal(globalKey);
    if (!isNil()) {
        VALIDATE(isTable() || isUserdata());
        getField(fieldKey);
        remove(-2);
    }
}

void LuaInterface::rawGet(int index)
{
    lua_rawget(at(index), index);
}

void LuaInterface::rawGeti(int n, int index)
{
    lua_rawgeti(at(index), index, n);
    checkPush();
}

void LuaInterface::rawSet(int index)
{
    lua_rawset(at(index), index);
}

void LuaInterface::rawSeti(int n, int index)
{
    lua_rawseti(at(index), index, n);
}

void LuaInterface::getMetatable(int index)
{
    VALIDATE(hasIndex(index));
    // A value without a metatable gives nil, so the stack always grows by one.
    if (!lua_getmetatable(L, index))
        lua_pushnil(L);
    checkPush();
}

void LuaInterface::setMetatable(int index)
{
    lua_setmetatable(at(index), index);
}

void LuaInterface::getEnv(int index)
{
    lua_getfenv(at(index), index);
    checkPush();
}

void LuaInterface::setEnv(int index)
{
    lua_setfenv(at(index), index);
}

void LuaInterface::clearTable(int index)
{
    VALIDATE(hasIndex(index) && isTable(index));
    const int table = index < 0 ? stackSize() + index + 1 : index;
    // Clearing the field a traversal stands on is allowed by Lua; the key
    // stays on the stack to find the next one.
    pushNil();
    while (next(table)) {
        pop();
        pushValue();
        pushNil();
        rawSet(table);
    }
}

void LuaInterface::pushCString(const char* v)
{
    lua_pushstring(L, v);
    checkPush();
}

void LuaInterface::pushLightUserdata(void* p)
{
    lua_pushlightuserdata(L, p);
    checkPush();
}

void LuaInterface::pushThread()
{
    lua_pushthread(L);
    checkPush();
}

void LuaInterface::pushValue(int index)
{
    lua_pushvalue(at(index), index);
    checkPush();
}

void LuaInterface::pushCFunction(int (*func)(lua_State*), int n)
{
    lua_pushcclosure(L, func, n);
    checkPush();
}

void LuaInterface::pushCppFunction(const LuaCppFunction& func)
{
    pushCppFunction(func, &LuaInterface::luaCppFunctionCallback);
}

void LuaInterface::pushCppFunction(const luabinder::BoundFunction& func)
{
    pushCppFunction(func.function, func.callback ? func.callback : &LuaInterface::luaCppFunctionCallback);
}

void LuaInterface::pushCppFunction(const LuaCppFunction& func, int (*callback)(lua_State*))
{
    auto** funcPtr = static_cast<LuaCppFunction**>(newUserdata(sizeof(LuaCppFunction*)));
    *funcPtr = new LuaCppFunction(func);
    m_totalFuncRefs++;

    newTable();
    pushCFunction(&LuaInterface::luaCollectCppFunction);
    setField("__gc");
    setMetatable();

    // The userdata is the closure's only upvalue; scripts see the closure.
    pushCFunction(callback, 1);
}

bool LuaInterface::isNil(int index)
{
    return lua_isnil(at(index), index);
}

bool LuaInterface::isBoolean(int index)
{
    return lua_isboolean(at(index), index);
}

bool LuaInterface::isNumber(int index)
{
    return lua_isnumber(at(index), index);
}

bool LuaInterface::isString(int index)
{
    return lua_isstring(at(index), index);
}

bool LuaInterface::isTable(int index)
{
    return lua_istable(at(index), index);
}

bool LuaInterface::isFunction(int index)
{
    return lua_isfunction(at(index), index);
}

bool LuaInterface::isCFunction(int index)
{
    return lua_iscfunction(at(index), index);
}

bool LuaInterface::isUserdata(int index)
{
    return lua_isuserdata(at(index), index);
}

bool LuaInterface::toBoolean(int index)
{
    return lua_toboolean(at(index), index);
}

long long LuaInterface::toInteger(int index)
{
    return lua_tointeger(at(index), index);
}

double LuaInterface::toNumber(int index)
{
    return lua_tonumber(at(index), index);
}

std::string LuaInterface::toString(int index)
{
    VALIDATE(hasIndex(index));
    std::size_t len = 0;
    const char* c = lua_tolstring(L, index, &len);
    return c ? std::string(c, len) : std::string();
}

void* LuaInterface::toUserdata(int index)
{
    return lua_touserdata(at(index), index);
}

bool LuaInterface::popBoolean()
{
    const bool b = toBoolean(-1);
    pop();
    return b;
}

long long LuaInterface::popInteger()
{
    const long long i = toInteger(-1);
    pop();
    return i;
}

double LuaInterface::popNumber()
{
    const double d = toNumber(-1);
    pop();
    return d;
}

std::string LuaInterface::popString()
{
    std::string str = toString(-1);
    pop();
    return str;
}

void* LuaInterface::popUserdata()
{
    void* p = toUserdata(-1);
    pop();
    return p;
}

std::string LuaInterface::typeName(int index)
{
    VALIDATE(hasIndex(index));
    return lua_typename(L, lua_type(L, index));
}

void LuaInterface::error()
{
    lua_error(L);
    // lua_error does not return; this keeps the compiler's view of it honest.
    std::abort();
}

// ---- the C functions Lua calls ----------------------------------------------------------

int LuaInterface::luaScriptLoader(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 1);
    const std::string fileName = g_lua.popString();
    try {
        g_lua.loadScript(fileName);
        return 1;
    } catch (const stdext::exception& e) {
        g_lua.pushString(std::string("\n\t") + e.what());
        return 1;
    }
}

int LuaInterface::lua_dofile(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 1);
    const std::string file = g_lua.popString();
    std::string error;
    bool loaded = false;
    try {
        g_lua.loadScript(file);
        loaded = true;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    if (!loaded) {
        g_lua.clearStack();
        g_lua.pushString(error);
        g_lua.error();
    }
    g_lua.call(0, LUA_MULTRET);
    return g_lua.stackSize();
}

int LuaInterface::lua_dofiles(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 3);
    const std::string contains = g_lua.popString();
    const bool recursive = g_lua.popBoolean();
    const std::string directory = g_lua.popString();
    std::string error;
    try {
        g_lua.loadFiles(directory, recursive, contains);
        return 0;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    g_lua.clearStack();
    g_lua.pushString(error);
    g_lua.error();
}

int LuaInterface::lua_loadfile(lua_State* L)
{
    LuaCallScope scope(L, false);
    lua_settop(L, 1);
    const std::string fileName = g_lua.popString();
    std::string error;
    try {
        g_lua.loadScript(fileName);
        return 1;
    } catch (const stdext::exception& e) {
        error = e.what();
    }
    g_lua.clearStack();
    g_lua.pushNil();
    g_lua.pushString(error);
    g_lua.error();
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
