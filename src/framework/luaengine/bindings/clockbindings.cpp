/*
 * Registers the clock's time readings for Lua scripts as functions of a singleton that is also
 * named g_clock.
 */
#include "bindings.h"

#include <framework/core/clock.h>
#include <framework/luaengine/luabindings.h>

void registerClockBindings()
{
    LuaSingleton("g_clock", &g_clock)
        .function("micros", &Clock::micros)
        .function("millis", &Clock::millis)
        .function("seconds", &Clock::seconds)
        .function("timeSinceEpochMs", &Clock::timeSinceEpochMs);
}
