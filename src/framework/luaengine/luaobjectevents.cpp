// Object userdata: pushing and reading them, and the four events of every
// class metatable (field and method lookup, field writes, equality, collection).

#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <lua.hpp>

#include <cstdlib>

// ---- objects -------------------------------------------------------------------------

// A userdata is an object userdata when it is one pointer big and its
// metatable is a class metatable. The registry set keeps those tables alive,
// so their addresses are never reused while the state lives.
LuaObject** LuaInterface::objectSlot(int index)
{
    // Every cast of a member call's object comes here: the fewest calls into
    // the runtime. A light userdata has no length.
    void* slot = lua_touserdata(L, index);
    if (!slot || lua_objlen(L, index) != sizeof(LuaObject*) || !lua_getmetatable(L, index))
        return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_settop(L, -2);
    // Calls mostly come in runs on objects of one class.
    if (metatable != m_lastClassMetatable) {
        if (!m_classMetatables.count(metatable))
            return nullptr;
        m_lastClassMetatable = metatable;
    }
    return static_cast<LuaObject**>(slot);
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
// Keys of accessor names kept apart from the object: a name cache that grew
// past this is emptied and filled again.
constexpr std::size_t MaxCachedNames = 4096;

// The object events are reachable by scripts (through getmetatable), so a
// call with anything but an object is a Lua error rather than a crash.
[[noreturn]] void notAnObject(lua_State* L)
{
    luaL_error(L, "attempt to use an object event on a value that is not an object");
    std::abort();
}

// The key as a string: a number becomes its text, a value without a string
// form the empty string.
void keyToString(lua_State* L, int keyIndex)
{
    if (lua_type(L, keyIndex) != LUA_TSTRING && !lua_tolstring(L, keyIndex, nullptr)) {
        lua_pushliteral(L, "");
        lua_replace(L, keyIndex);
    }
}
} // namespace

LuaObject* LuaInterface::eventObject(lua_State* L, int metatable)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(LuaObject*) || !lua_getmetatable(L, 1))
        notAnObject(L);
    const void* pointer = lua_topointer(L, metatable);
    if (pointer != g_lua.m_lastClassMetatable) {
        if (!g_lua.m_classMetatables.count(pointer))
            notAnObject(L);
        g_lua.m_lastClassMetatable = pointer;
    }
    LuaObject* obj = *static_cast<LuaObject**>(lua_touserdata(L, 1));
    if (!obj)
        notAnObject(L);
    return obj;
}

namespace {
// Removes every entry of the table at the index (which must not be relative).
void emptyTable(lua_State* L, int table)
{
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, table);
    }
}
} // namespace

// Pushes prefix .. the string key at 2, from the name cache at upvalue 1; a
// name made here goes into the cache, which is never wrong: the accessor is
// still looked up in the tables at each access, so scripts may change them.
void LuaInterface::pushAccessorName(lua_State* L, const char* prefix, std::size_t& cached)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    if (++cached > MaxCachedNames) {
        // emptied in place: every class's closure holds the same table
        emptyTable(L, lua_upvalueindex(1));
        cached = 1;
    }
    lua_pushstring(L, prefix);
    lua_pushvalue(L, 2);
    lua_concat(L, 2);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(1));
}

// Pushes the accessor name, the metatable's "fieldmethods" (upvalue 2 names
// it) and the accessor found there (nil when none).
void LuaInterface::pushAccessor(lua_State* L, int metatable, const char* prefix, std::size_t& cached)
{
    pushAccessorName(L, prefix, cached);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_gettable(L, metatable);
    lua_pushvalue(L, -2);
    lua_gettable(L, -2);
}

namespace {
// Pushes the value of the string key at 2 in the class methods, looked up
// through the metatable at the index (inherited methods come through the
// methods table's metatable chain).
void pushMethod(lua_State* L, int metatable)
{
    lua_pushvalue(L, lua_upvalueindex(3));
    lua_gettable(L, metatable);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

// The methods table of the chain starting at the index that holds the value
// on top under the key at 2, or 0 (pushing nothing) when the chain is not a
// plain one of tables: an __index function may answer differently next time.
int pushMethodHolder(lua_State* L, int methods)
{
    const int value = lua_gettop(L);
    lua_pushvalue(L, methods);
    for (int depth = 0; depth < 64; ++depth) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) {
            const bool same = lua_rawequal(L, -1, value);
            lua_pop(L, 1);
            if (same)
                return 1;
            break;
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
            break;
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        lua_replace(L, -3);
        lua_pop(L, 1);
        if (!lua_istable(L, -1))
            break;
    }
    lua_settop(L, value);
    return 0;
}
} // namespace

// Every method call and field read of a script goes through here, so it is a
// plain C function over the stack: userdata 1, key 2. Upvalues: the cache of
// "get_" names, "fieldmethods", "methods", the class's lookup cache,
// LuaObject_fieldmethods, the class metatable.
//
// The lookup cache holds, by name, what the full lookup found out: the class
// has no getter for the name, and the table that holds the method when it
// came from a plain chain of methods tables (an empty table when not). A lookup on an object of the class
// then reads the object's fields and that one table. A name added to any
// accessor or (non-root) methods table empties every class's cache, through
// the "__newindex" of their metatables; the root's accessor table has no
// metatable, so the cache is used only while it is empty. A method replaced
// or removed in its table is seen there; a new name on the root's methods
// table hides nothing.
int LuaInterface::luaObjectIndex(lua_State* L)
{
    // Indices are relative until the general path, so that extra arguments
    // of a call by hand do not matter; a missing key misses the cache.
    void* slot = lua_touserdata(L, 1);
    if (slot && lua_getmetatable(L, 1)) {
        if (lua_rawequal(L, -1, lua_upvalueindex(6)) && lua_objlen(L, 1) == sizeof(LuaObject*)) [[likely]] {
            LuaObject* obj = *static_cast<LuaObject**>(slot);
            lua_pushvalue(L, 2);
            lua_rawget(L, lua_upvalueindex(4));
            if (obj && !lua_isnil(L, -1)) [[likely]] {
                lua_pushnil(L);
                if (!lua_next(L, lua_upvalueindex(5))) [[likely]] {
                    // the object's own script fields
                    if (obj->m_fieldsTableRef != -1 && obj->m_fieldsTableState == g_lua.m_stateId) {
                        lua_rawgeti(L, LUA_REGISTRYINDEX, obj->m_fieldsTableRef);
                        lua_pushvalue(L, 2);
                        lua_gettable(L, -2);
                        if (!lua_isnil(L, -1))
                            return 1;
                        lua_pop(L, 2);
                    }
                    // the methods table the name was found in
                    lua_pushvalue(L, 2);
                    lua_rawget(L, -2);
                    if (!lua_isnil(L, -1)) [[likely]]
                        return 1;
                    lua_pop(L, 1);
                    pushMethod(L, lua_gettop(L) - 1);
                    return 1;
                }
            }
        }
    }
    return indexAnyObject(L);
}

// The general lookup: any object userdata, any key, and the cache filled.
int LuaInterface::indexAnyObject(lua_State* L)
{
    lua_settop(L, 2);
    LuaObject* obj = eventObject(L, 3); // 3: metatable
    keyToString(L, 2);
    // The cache speaks for this class only (an event may be called by hand
    // on an object of another class).
    const bool ownClass = lua_rawequal(L, 3, lua_upvalueindex(6));

    // a field getter of the class or a base
    bool noGetter = false;
    if (ownClass) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(4)); // 4: non-nil when known to have none
        lua_pushnil(L);
        noGetter = lua_toboolean(L, 4) && !lua_next(L, lua_upvalueindex(5));
    }
    if (!noGetter) {
        lua_settop(L, 3);
        pushAccessor(L, 3, "get_", g_lua.m_getterNames); // 4 name, 5 fieldmethods, 6 getter
        if (!lua_isnil(L, 6)) [[unlikely]] {
            // getter, userdata
            lua_replace(L, 2);
            lua_settop(L, 2);
            lua_insert(L, 1);
            LuaCallScope scope(L, true);
            return g_lua.signalCall(1, 1);
        }
        if (ownClass) {
            if (++g_lua.m_lookupEntries > MaxCachedNames * 4)
                dropLookupCaches(L);
            lua_pushvalue(L, 2);
            lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.m_noHolderRef);
            lua_rawset(L, lua_upvalueindex(4));
        }
    }
    lua_settop(L, 3);

    // the object's own script fields
    if (obj->hasFieldsTable()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, obj->m_fieldsTableRef); // 4
        lua_pushvalue(L, 2);
        lua_gettable(L, 4); // 5
        if (!lua_isnil(L, 5))
            return 1;
        lua_settop(L, 3);
    }

    // a method of the class or a base
    lua_pushvalue(L, lua_upvalueindex(3));
    lua_gettable(L, 3); // 4: methods
    lua_pushvalue(L, 2);
    lua_gettable(L, 4); // 5
    if (ownClass && !lua_isnil(L, 5) && lua_istable(L, 4) && pushMethodHolder(L, 4)) {
        // 6: the holder; the name is in the cache (as having no getter) already,
        // since the getter step above found none
        lua_pushvalue(L, 2);
        lua_insert(L, 6);
        lua_rawset(L, lua_upvalueindex(4));
    }
    lua_settop(L, 5);
    return 1;
}

void LuaInterface::dropLookupCaches(lua_State* L)
{
    if (g_lua.m_lookupEntries == 0)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.m_lookupCachesRef);
    const int caches = lua_gettop(L);
    for (int i = 1; lua_rawgeti(L, caches, i), !lua_isnil(L, -1); ++i) {
        emptyTable(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    g_lua.m_lookupEntries = 0;
}

// The "__newindex" of the metatables of every accessor table and every
// methods table but the root's: table 1, key 2, value 3.
int LuaInterface::luaClassTableAdded(lua_State* L)
{
    lua_settop(L, 3);
    if (!lua_istable(L, 1))
        return luaL_error(L, "attempt to add a class entry to a value that is not a class table");
    lua_rawset(L, 1);
    dropLookupCaches(L);
    return 0;
}

// userdata 1, key 2, value 3. Upvalues: the cache of "set_" names, "fieldmethods".
int LuaInterface::luaObjectNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    LuaObject* obj = eventObject(L, 4); // 4: metatable
    keyToString(L, 2);

    pushAccessor(L, 4, "set_", g_lua.m_setterNames); // 5 name, 6 fieldmethods, 7 setter
    LuaCallScope scope(L, true);
    if (!lua_isnil(L, 7)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        g_lua.signalCall(2, 0);
        lua_settop(L, 0);
        return 0;
    }
    lua_settop(L, 3);
    const std::string key = g_lua.toString(2);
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
