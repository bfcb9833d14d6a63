// Object userdata: pushing and reading them, and the four events of every
// class metatable (field and method lookup, field writes, equality, collection).

#include "luainterface.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <lua.hpp>

#include <cstring>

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
