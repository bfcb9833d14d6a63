#pragma once

// What headers of script-visible classes need to name the Lua runtime without
// pulling the Lua interface in.

#include <framework/stdext/shared_object.h>

#include <functional>

class LuaInterface;
class LuaObject;

typedef stdext::shared_object_ptr<LuaObject> LuaObjectPtr;

// A native function as Lua sees it: it reads its arguments from the stack,
// leaves its results there and returns how many it left.
typedef std::function<int(LuaInterface*)> LuaCppFunction;
