/*
 * Declares two script classes over native event objects, whose methods take the object as first
 * argument and raise an error when it is nil.
 */
#include "bindings.h"

#include <framework/core/event.h>
#include <framework/core/scheduledevent.h>
#include <framework/luaengine/luabindings.h>

void registerEventBindings()
{
    LuaClass<Event>()
        .method("cancel", &Event::cancel)
        .method("execute", &Event::execute)
        .method("isCanceled", &Event::isCanceled)
        .method("isExecuted", &Event::isExecuted);

    // The base named here must stay the same in any second declaration, or the VALIDATE in
    // LuaClass fails.
    LuaClass<ScheduledEvent, Event>()
        .method("nextCycle", &ScheduledEvent::nextCycle)
        .method("ticks", &ScheduledEvent::ticks)
        .method("remainingTicks", &ScheduledEvent::remainingTicks)
        .method("delay", &ScheduledEvent::delay)
        .method("cyclesExecuted", &ScheduledEvent::cyclesExecuted)
        .method("maxCycles", &ScheduledEvent::maxCycles);
}
