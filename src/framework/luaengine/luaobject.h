#pragma once

#include "declarations.h"

#include <string>

// Base of every script-visible class. Scripts see an object as a userdata that
// behaves like a table: class methods, its own script fields (kept in a table
// made on the first write, shared by every userdata of the object) and
// equality by identity. Lua holds a counted reference per userdata, so an
// object lives while native code or Lua holds it.
//
// The templates below are defined by luainterface.h; a file that raises
// events or touches fields includes that header.
class LuaObject : public stdext::shared_object
{
public:
    LuaObject();
    ~LuaObject() override;

    // Raises the named event on the object: the handler (a script field, else
    // a class method; a function, a table of functions or nil) gets the object
    // and the arguments. A failing handler is logged, never thrown. With a
    // result type, the handler's result converted to R; R() when there is no
    // handler, it returned nothing or it failed.
    template<typename R = void, typename... T> R callLuaField(const std::string& field, const T&... args);
    // Leaves the handler's results on the stack and returns their count.
    template<typename... T> int luaCallLuaField(const std::string& field, const T&... args);

    bool hasLuaField(const std::string& field);
    template<typename T> void setLuaField(const std::string& key, const T& value);
    template<typename T> T getLuaField(const std::string& key);

    // Pops the top value into the fields table under the key.
    void luaSetField(const std::string& key);
    // Pushes the field, or nil when the object has no fields table.
    void luaGetField(const std::string& key);
    void luaGetFieldsTable();
    void luaGetMetatable();
    // For objects whose life ends before they are freed (a destroyed widget).
    void releaseLuaFieldsTable();
    // Whether scripts stored anything on the object: without a table no field
    // event can have a handler, so raising one can skip the script runtime.
    bool hasLuaFieldsTable() const { return hasFieldsTable(); }

    int getUseCount() { return ref_count(); }
    std::string getClassName();

    LuaObjectPtr asLuaObject() { return static_self_cast<LuaObject>(); }

private:
    friend class LuaInterface;
    bool hasFieldsTable() const;

    int m_fieldsTableRef;
    // The Lua state the reference belongs to: a reference taken in a state
    // that was closed since means nothing in the next one.
    int m_fieldsTableState = 0;
};
