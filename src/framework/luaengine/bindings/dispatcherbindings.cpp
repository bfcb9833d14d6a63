/*
 * Fills the script table g_dispatcher with three EventDispatcher members, bound to the one native
 * object whose address is passed here.
 */
#include "bindings.h"

#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luabindings.h>

void registerDispatcherBindings()
{
    LuaSingleton("g_dispatcher", &g_dispatcher)
        .function("addEvent", &EventDispatcher::addEvent)
        .function("scheduleEvent", &EventDispatcher::scheduleEvent)
        .function("cycleEvent", &EventDispatcher::cycleEvent);
}
