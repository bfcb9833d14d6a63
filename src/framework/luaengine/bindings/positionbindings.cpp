/*
 * Makes two free functions callable from scripts as globals, without an owning table.
 */
#include "bindings.h"

#include <framework/luaengine/luabindings.h>
#include <framework/util/position.h>

void registerPositionBindings()
{
    LuaGlobals().function("getAngleFromPos", &getAngleFromPos).function("getDirectionFromPos", &getDirectionFromPos);
}
