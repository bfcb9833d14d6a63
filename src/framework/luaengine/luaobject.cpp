/*
 * Keeps an object's script fields in one Lua table held by reference: the first write creates it,
 * and releasing drops it.
 */
#include "luaobject.h"
#include "luainterface.h"

#include <framework/stdext/demangle.h>

#include <typeinfo>

LuaObject::LuaObject() : m_fieldsTableRef(-1) {}

LuaObject::~LuaObject()
{
    releaseLuaFieldsTable();
}

bool LuaObject::hasFieldsTable() const
{
    return m_fieldsTableRef != -1 && g_lua.getLuaState() && m_fieldsTableState == g_lua.getStateId();
}

void LuaObject::releaseLuaFieldsTable()
{
    // A reference from another state is only forgotten, as its number may stand for something else
    // in the current one.
    if (hasFieldsTable())
        g_lua.unref(m_fieldsTableRef);
    m_fieldsTableRef = -1;
}

void LuaObject::luaSetField(const std::string& key)
{
    if (!hasFieldsTable()) {
        g_lua.newTable();
        m_fieldsTableRef = g_lua.ref();
        m_fieldsTableState = g_lua.getStateId();
    }
    g_lua.getRef(m_fieldsTableRef);
    // Turns value, table into table, value, the order setField needs.
    g_lua.insert(-2);
    g_lua.setField(key);
    g_lua.pop();
}

void LuaObject::luaGetField(const std::string& key)
{
    if (hasFieldsTable()) {
        g_lua.getRef(m_fieldsTableRef);
        g_lua.getField(key);
        g_lua.remove(-2);
    } else {
        g_lua.pushNil();
    }
}

void LuaObject::luaGetFieldsTable()
{
    if (hasFieldsTable())
        g_lua.getRef(m_fieldsTableRef);
    else
        g_lua.pushNil();
}

void LuaObject::luaGetMetatable()
{
    g_lua.pushObjectMetatable(this);
}

bool LuaObject::hasLuaField(const std::string& field)
{
    luaGetField(field);
    // A field holding false still counts; class methods do not.
    const bool has = !g_lua.isNil();
    g_lua.pop();
    return has;
}

std::string LuaObject::getClassName()
{
    // The dynamic type names the derived class, from which pushObjectMetatable builds its "_mt"
    // global.
    return stdext::demangle_class_name(typeid(*this));
}
