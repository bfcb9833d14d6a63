#pragma once

#include <framework/stdext/shared_object.h>

// Base of every script-visible class. The script side (fields, events raised
// on the object) is filled in by the Lua runtime.
class LuaObject : public stdext::shared_object
{
public:
    ~LuaObject() override = default;
};

typedef stdext::shared_object_ptr<LuaObject> LuaObjectPtr;
